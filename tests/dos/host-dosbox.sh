#!/bin/bash
# The host probe and the resident task manager inside DOS, in one launch (HOST.BAT):
# HOSTINFO.EXE on the bare engine, TASKMGR.EXE run and resident, HOSTINFO.EXE finding it and
# waiting through it, a second TASKMGR.EXE hooked after the first, a third refused. Called
# by run-dosbox.sh once the engine is known to exist (dosbox.sh).
#
# What the probe finds is what DOS answers: the version asked for; on DOS 2 no multiplex
# probe, so no task manager and no network, and delay busy-waits even with TASKMGR resident;
# from DOS 3 the network check B800h, unanswered in DOSBox 0.74, answered by DOSBox-X (a
# network of kind 2 with the machine name "emscripten", padded with spaces to DOS's 15
# characters, number 255).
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
# task_manager FILE WAITS WHAT: the probe found TASKMGR.EXE at C0h, its data holding WAITS.
task_manager() {
    grep -q "^task manager: id C0h, data at [0-9A-F]*:[0-9A-F]* holding $2\$" <(tr -d '\r' <"$work/$1") && return 0
    echo "HOST: $3: $1 has no line 'task manager: id C0h, data at ...:... holding $2'; it held:" >&2
    tr -d '\r' <"$work/$1" >&2 2>/dev/null
    fail=1
}
# The network lines the probe prints, as this engine's DOS answers.
network() {  # FILE WHAT
    if [ "$dos_major" -lt 3 ] || [ "$dos_engine" = dosbox ]; then
        has "$1" "network: none" "$2"
    else
        has "$1" "network: kind 2" "$2"
        has "$1" 'machine name: "emscripten     " number 255' "$2"
    fi
}

has BEFORE.TXT "DOS version: $dos_version" "the bare engine"
has BEFORE.TXT "task manager: none" "the bare engine"
has BEFORE.TXT "delay method: 0" "the bare engine"
network BEFORE.TXT "the bare engine"
waited BEFORE.TXT "the busy-wait"

has TSR1.TXT "exit 000 resident" "TASKMGR.EXE stays resident (termination type 3)"
has FIRST.TXT "id C0h: installed" "with TASKMGR.EXE"
has FIRST.TXT "id C1h: nothing" "with TASKMGR.EXE"
if [ "$dos_major" -lt 3 ]; then
    has FIRST.TXT "multiplex probed: no" "DOS 2, with TASKMGR.EXE"
    has FIRST.TXT "task manager: none" "DOS 2, with TASKMGR.EXE"
    has FIRST.TXT "delay method: 0" "DOS 2, with TASKMGR.EXE"
else
    has FIRST.TXT "multiplex probed: yes" "with TASKMGR.EXE"
    has FIRST.TXT "delay method: 1" "with TASKMGR.EXE"
    task_manager FIRST.TXT 0 "with TASKMGR.EXE"
fi
network FIRST.TXT "with TASKMGR.EXE"
waited FIRST.TXT "the wait with TASKMGR.EXE resident"

has TSR2.TXT "exit 000 resident" "a second TASKMGR.EXE at C1h"
has TSR3.TXT "exit 001" "a third at C1h is refused"
has TSR3.ERR "TASKMGR: something is installed at multiplex id C1h already" "a third at C1h is refused"
has SECOND.TXT "id C0h: installed" "the first TASKMGR.EXE reached through the second's hook"
has SECOND.TXT "id C1h: installed" "two task managers"
# The first counted the wait made through it, past the second's hook; on DOS 2 the probe
# finds neither.
if [ "$dos_major" -lt 3 ]; then
    has SECOND.TXT "task manager: none" "DOS 2, two task managers"
else
    task_manager SECOND.TXT 1 "the wait through the second hook"
fi
waited SECOND.TXT "the wait with two task managers"

[ $fail -eq 0 ] && echo "HOST: the probe inside DOS ($engine_label), TASKMGR.EXE resident, found, waited through and chained through"
exit $fail
