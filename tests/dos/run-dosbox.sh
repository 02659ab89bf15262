#!/bin/sh
# The DOS leg: runs RUNNER.EXE and the redirect check inside DOSBox, headless, and fails on
# any failed case, a missing result or a time-out. Exit 77 (skipped) only where DOSBox is
# missing and this is not CI.
set -u
build=$1
here=$2

if ! command -v dosbox >/dev/null 2>&1; then
    if [ -n "${CI:-}" ]; then
        echo "DOS leg: DOSBox is not installed, and CI must run the DOS leg" >&2
        exit 1
    fi
    echo "**************************************************************"
    echo "*** DOS leg SKIPPED: DOSBox is not installed (run make test as root to install it)"
    echo "**************************************************************"
    exit 77
fi

. "$(dirname "$0")/dosbox.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/*.EXE "$here"/RUN.BAT "$work"/

run_batch "DOS leg" "$work" RUN.BAT

fail=0
if [ ! -f "$work/RESULT.TXT" ]; then
    echo "DOS leg: RUNNER.EXE left no result" >&2
    exit 1
fi
tr -d '\r' <"$work/RESULT.TXT"
tr -d '\r' <"$work/RESULT.TXT" | grep -Eq '^DOS: [1-9][0-9]* passed, 0 failed$' || fail=1

# Every row of the shared tables must have run: their number comes from the hosted build of
# the same tables (one GoogleTest case per row), not from the runner that is being checked.
hosted_tests=${RIG_HOSTED_TESTS:-$here/../../build/default/tests/hosted/rig_tests}
rows=$("$hosted_tests" --gtest_list_tests --gtest_filter='Table/SharedCases.*' 2>/dev/null | grep -c '^  ')
ran=$(tr -d '\r' <"$work/RESULT.TXT" | sed -n 's/^DOS: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' |
      { read -r p f && echo $((p + f)); })
if [ "${rows:-0}" -eq 0 ]; then
    echo "DOS leg: no row count from $hosted_tests (build the default preset first)" >&2
    fail=1
elif [ "${ran:-0}" -ne "$rows" ]; then
    echo "DOS leg: ${ran:-no} rows ran inside DOS, the shared tables hold $rows" >&2
    fail=1
fi

# REDIR.EXE: the child's handle 2 in the file, its exit code printed and passed on.
expected_err="probe: 7 two words"
actual_err=$(tr -d '\r' <"$work/ERR.TXT" 2>/dev/null)
if [ "$actual_err" != "$expected_err" ]; then
    echo "REDIR: handle 2 held '$actual_err', expected '$expected_err'" >&2
    fail=1
fi
if [ "$(tr -d '\r' <"$work/REDIR.TXT" 2>/dev/null)" != "exit 007" ]; then
    echo "REDIR: reported '$(cat "$work/REDIR.TXT" 2>/dev/null)', expected 'exit 007'" >&2
    fail=1
fi
if [ "$(tr -d '\r' <"$work/LEVEL.TXT" 2>/dev/null)" != "level 7" ]; then
    echo "REDIR: ERRORLEVEL was not 7" >&2
    fail=1
fi
[ $fail -eq 0 ] && echo "REDIR: child's handle 2 captured, exit code 7 passed on"

# The report command and the exit table, in a DOSBox launch of their own.
"$here/commands-dosbox.sh" "$build" "$here" || fail=1
# The host probe and the resident task manager, in a launch of their own.
"$here/host-dosbox.sh" "$build" "$here" || fail=1
exit $fail
