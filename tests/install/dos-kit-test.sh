#!/bin/sh
# dos-kit-test.sh BUILD PREFIX: the DOS build installed into PREFIX (afresh), then
# examples/count built with the installed kit's toolchain file alone and its test run under
# DOSBox. Exit 77 (skipped) only where DOSBox is missing and this is not CI.
set -u
build=$(realpath -m "$1") prefix=$(realpath -m "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v dosbox >/dev/null 2>&1; then
    [ -n "${CI:-}" ] && { echo "DOS kit: DOSBox is not installed, and CI must run it" >&2; exit 1; }
    echo "*** DOS kit test SKIPPED: DOSBox is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
cp -r "$source_dir/examples/count" "$work/count"
cmake -S "$work/count" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/rig/dos/dos-toolchain.cmake" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$work/log" 2>&1 && cmake --build "$work/build" >>"$work/log" 2>&1 ||
    { cat "$work/log" >&2; echo "DOS kit: examples/count did not build" >&2; exit 1; }
[ "$(head -c 2 "$work/build/count.EXE")" = MZ ] || { echo "DOS kit: count.EXE is not an MZ program" >&2; exit 1; }
ctest --test-dir "$work/build" --output-on-failure --no-tests=error >"$work/ctest" 2>&1
status=$?
cat "$work/ctest"
[ $status -eq 0 ] && grep -q 'count_dos .* Passed' "$work/ctest" || { echo "DOS kit: count under DOSBox failed" >&2; exit 1; }
