#!/bin/sh
# leg.sh NAME LOG COMMAND...: one step of `make test` (a build or a ctest run), its output
# kept in LOG. make test runs its legs at the same time, so a leg shows nothing while it
# runs: when it ends, its summary (a ctest run's last lines), or on failure its log without
# the tests that passed. The exit status is the command's.
set -u
name=$1
log=$2
shift 2
mkdir -p "$(dirname "$log")"
start=$(date +%s)
"$@" >"$log" 2>&1
status=$?
took=$(($(date +%s) - start))
if [ $status -eq 0 ]; then
    echo "== $name: ok in ${took}s"
    # From ctest's own summary line on (not a nested ctest's, whose lines have a prefix).
    from=$(grep -n '^[0-9]*% tests passed' "$log" | tail -n 1 | cut -d: -f1)
    [ -n "$from" ] && tail -n "+$from" "$log" | grep -v '^$' | sed 's/^/   /'
else
    echo "== $name: FAILED after ${took}s (exit $status); its log, $log, without the tests that passed:"
    grep -v -e ' Passed  *[0-9.]* sec$' -e '^ *Start  *[0-9]*: ' "$log"
fi
exit $status
