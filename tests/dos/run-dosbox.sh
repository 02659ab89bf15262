#!/bin/bash
# The DOS leg on one DOS engine (dosbox.sh: RIG_DOS_ENGINE and RIG_DOS_VERSION): runs
# RUNNER.EXE and the redirect check inside DOS, headless, and fails on any failed case, a
# missing result or a time-out; then the report and exit tables and the host probe, each in
# a launch of its own. Exit 77 (skipped) only where the engine is missing and this is not CI.
set -u
build=$1
here=$2

. "$(dirname "$0")/dosbox.sh"
need_engine "DOS leg"
echo "DOS leg on $engine_label"
work=$(mktemp -d)
logs=$(mktemp -d)  # not on drive C:, which the engine may write back whole
trap 'wait; rm -rf "$work" "$logs"' EXIT
cp "$build"/*.EXE "$here"/RUN.BAT "$work"/

# The report and exit tables and the host probe, each in a launch of its own beside this one.
"$here/commands-dosbox.sh" "$build" "$here" >"$logs/commands.log" 2>&1 &
commands=$!
"$here/host-dosbox.sh" "$build" "$here" >"$logs/host.log" 2>&1 &
host=$!

run_batch "DOS leg" "$work" RUN.BAT

fail=0
if [ ! -f "$work/RESULT.TXT" ]; then
    echo "DOS leg: RUNNER.EXE left no result" >&2
    fail=1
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

# REDIR.EXE: the child's handle 2 in the file, its exit code printed and passed on. The
# child names itself by argv[0]: its base name from the environment, "C" on DOS 2, whose
# environment holds no program path for a program to rely on.
name=PROBE
[ "$dos_major" -lt 3 ] && name=C
expected_err="$name: 7 two words"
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

wait $commands || fail=1
cat "$logs/commands.log"
wait $host || fail=1
cat "$logs/host.log"
exit $fail
