#!/bin/bash
# The host probe and the resident task manager inside DOS, in one DOSBox launch (HOST.BAT):
# HOSTINFO.EXE on plain DOSBox, TASKMGR.EXE run and resident, HOSTINFO.EXE finding it and
# waiting through it, a second TASKMGR.EXE hooked after the first, a third refused. Called
# by run-dosbox.sh once DOSBox is known to exist.
set -u
build=$1
here=$2

. "$(dirname "$0")/dosbox.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/HOSTINFO.EXE "$build"/TASKMGR.EXE "$build"/REDIR.EXE "$here"/HOST.BAT "$work"/

run_batch "HOST" "$work" HOST.BAT

fail=0
# has FILE LINE WHAT: the file holds the line.
has() {
    if tr -d '\r' <"$work/$1" 2>/dev/null | grep -qxF -- "$2"; then return 0; fi
    echo "HOST: $3: $1 has no line '$2'; it held:" >&2
    tr -d '\r' <"$work/$1" >&2 2>/dev/null
    fail=1
}
# The ticks delay (1) took by read_ticks: 18 at least (a lower bound, not a timing).
waited() {
    local ticks
    ticks=$(tr -d '\r' <"$work/$1" 2>/dev/null | sed -n 's/^delay (1): \([0-9]*\) ticks$/\1/p')
    if [ -z "$ticks" ] || [ "$ticks" -lt 18 ]; then
        echo "HOST: $2: delay (1) took '${ticks:-no}' ticks, at least 18 expected" >&2
        fail=1
    fi
}

has BEFORE.TXT "DOS version: 5.00" "plain DOSBox"
has BEFORE.TXT "task manager: none" "plain DOSBox"
has BEFORE.TXT "network: none" "plain DOSBox"
has BEFORE.TXT "delay method: 0" "plain DOSBox"
waited BEFORE.TXT "the busy-wait"

has TSR1.TXT "exit 000 resident" "TASKMGR.EXE stays resident (termination type 3)"
has FIRST.TXT "delay method: 1" "with TASKMGR.EXE"
has FIRST.TXT "id C0h: installed" "with TASKMGR.EXE"
has FIRST.TXT "id C1h: nothing" "with TASKMGR.EXE"
grep -q '^task manager: id C0h, data at [0-9A-F]*:[0-9A-F]* holding 0' <(tr -d '\r' <"$work/FIRST.TXT") ||
    { echo "HOST: TASKMGR.EXE not found at C0h" >&2; fail=1; }
waited FIRST.TXT "the wait through TASKMGR.EXE"

has TSR2.TXT "exit 000 resident" "a second TASKMGR.EXE at C1h"
has TSR3.TXT "exit 001" "a third at C1h is refused"
has TSR3.ERR "TASKMGR: something is installed at multiplex id C1h already" "a third at C1h is refused"
has SECOND.TXT "id C1h: installed" "two task managers"
grep -q '^task manager: id C0h, data at [0-9A-F]*:[0-9A-F]* holding 1' <(tr -d '\r' <"$work/SECOND.TXT") ||
    { echo "HOST: the first TASKMGR.EXE is not reached through the second, or did not count its wait" >&2; fail=1; }
waited SECOND.TXT "the wait through the second hook"

[ $fail -eq 0 ] && echo "HOST: the probe inside DOS, TASKMGR.EXE resident, found, waited through and chained through"
exit $fail
