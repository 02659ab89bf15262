#!/bin/bash
# dos-kit-test.sh BUILD PREFIX: the DOS build installed into PREFIX (afresh), its headers
# each compiled alone with the kit's toolchain (tests/install/headers.sh), then
# examples/count built with the installed kit's toolchain file alone and its test run under
# DOSBox; then the same count.EXE on DOSBox-X at each DOS version of the DOS leg, at once
# (tests/dos/dosbox.sh, with RIG_DOSBOX_X_MODULES). Exit 77 (skipped) only where an engine
# is missing and this is not CI.
set -u
build=$(realpath -m "$1") prefix=$(realpath -m "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
# The kit's headers: none of the emulated PC's, and each compiles alone with the toolchain's
# compiler and flags from PREFIX/include alone.
emulated=$(cd "$prefix/include/rig" && ls -d platform/emulated arch 2>/dev/null)
[ -z "$emulated" ] || { echo "DOS kit: the emulated PC's headers installed: $emulated" >&2; exit 1; }
printf 'include(${TOOLCHAIN})\nmessage("${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS_INIT}")\n' >"$work/flags.cmake"
kit_cxx=$(cmake -DTOOLCHAIN="$prefix/lib/rig/dos/dos-toolchain.cmake" -P "$work/flags.cmake" 2>&1) ||
    { echo "DOS kit: its toolchain file did not give its compiler: $kit_cxx" >&2; exit 1; }
. "$source_dir/tests/install/headers.sh"
compile_headers "$prefix" "$work" $kit_cxx >&2 || { echo "DOS kit: its headers" >&2; exit 1; }
echo "DOS kit: $headers_checked headers compile alone with $kit_cxx"
cp -r "$source_dir/examples/count" "$work/count"
cmake -S "$work/count" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/rig/dos/dos-toolchain.cmake" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$work/log" 2>&1 && cmake --build "$work/build" >>"$work/log" 2>&1 ||
    { cat "$work/log" >&2; echo "DOS kit: examples/count did not build" >&2; exit 1; }
[ "$(head -c 2 "$work/build/count.EXE")" = MZ ] || { echo "DOS kit: count.EXE is not an MZ program" >&2; exit 1; }

# count.EXE on DOSBox-X at one DOS version, as the example's own test runs it on DOSBox.
count_on_dosbox_x() {  # VERSION
    export RIG_DOS_ENGINE=dosbox-x RIG_DOS_VERSION=$1
    . "$source_dir/tests/dos/dosbox.sh"
    need_engine "DOS kit"
    local run="$work/x$1"
    mkdir "$run"
    cp "$work/build/count.EXE" "$run/COUNT.EXE"
    cp "$work/count/LINES.TXT" "$run/"
    printf '@ECHO OFF\r\nCOUNT.EXE < LINES.TXT > OUT.TXT\r\nIF NOT ERRORLEVEL 1 ECHO level 0> LEVEL.TXT\r\n' >"$run/RUN.BAT"
    run_batch "DOS kit" "$run" RUN.BAT
    if ! cmp -s "$run/OUT.TXT" "$work/count/EXPECTED.TXT" ||
        [ "$(tr -d '\r' <"$run/LEVEL.TXT" 2>/dev/null)" != "level 0" ]; then
        echo "DOS kit: count.EXE on $engine_label wrote '$(od -An -c "$run/OUT.TXT" 2>/dev/null | tr -s ' \n' ' ')'" \
             "and ERRORLEVEL $(tr -d '\r' <"$run/LEVEL.TXT" 2>/dev/null || echo 'not 0')" >&2
        exit 1
    fi
    echo "count (DOS kit) on $engine_label: $(tr -d '\r' <"$run/OUT.TXT")"
}
versions=()
for version in 2.11 3.30 5.00 6.22; do
    count_on_dosbox_x $version >"$work/x$version.log" 2>&1 &
    versions+=($!)
done

status=0
if command -v dosbox >/dev/null 2>&1; then
    ctest --test-dir "$work/build" --output-on-failure --no-tests=error >"$work/ctest" 2>&1
    ran=$?
    cat "$work/ctest"
    [ $ran -eq 0 ] && grep -q 'count_dos .* Passed' "$work/ctest" || { echo "DOS kit: count under DOSBox failed" >&2; status=1; }
elif [ -n "${CI:-}" ]; then
    echo "DOS kit: DOSBox is not installed, and CI must run it" >&2
    status=1
else
    echo "*** DOS kit test on DOSBox SKIPPED: DOSBox is not installed"
    status=77
fi

skipped=0
for i in "${!versions[@]}"; do
    wait "${versions[$i]}"
    case $? in
    0) ;;
    77) skipped=1 ;;
    *) status=1 ;;
    esac
done
cat "$work"/x*.log
[ $status -eq 0 ] && [ $skipped -eq 1 ] && status=77
exit $status
