#!/bin/sh
# run-test.sh native [EMULATOR...] PROGRAM | dosbox PROGRAM.EXE
# Runs count over LINES.TXT, natively (cross-built, through the emulator that runs the
# target's programs, such as qemu-aarch64 -L SYSROOT) or inside DOSBox, and checks that it
# writes exactly EXPECTED.TXT (CR LF included) and exits 0. Under DOSBox, exit 77 (skipped)
# where DOSBox is not installed, unless CI is set.
set -u
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $mode in
native)
    "$@" <"$here/LINES.TXT" >"$work/OUT.TXT"
    status=$?
    ;;
dosbox)
    if ! command -v dosbox >/dev/null 2>&1; then
        [ -n "${CI:-}" ] && { echo "count: DOSBox is not installed" >&2; exit 1; }
        echo "*** count under DOSBox SKIPPED: DOSBox is not installed"
        exit 77
    fi
    cp "$1" "$work/COUNT.EXE"
    cp "$here/LINES.TXT" "$work/"
    # COMMAND.COM gives the program's exit code to ERRORLEVEL; the batch records it. (It
    # creates a redirected file before it tests the condition: what the file holds counts.)
    printf '@ECHO OFF\r\nCOUNT.EXE < LINES.TXT > OUT.TXT\r\nIF NOT ERRORLEVEL 1 ECHO level 0> LEVEL.TXT\r\nEXIT\r\n' >"$work/RUN.BAT"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
        dosbox -noconsole -conf "$here/dosbox.conf" \
        -c "mount c $work" -c "c:" -c "RUN.BAT" -c "exit" >"$work/dosbox.log" 2>&1
    [ $? -eq 124 ] && { echo "count: DOSBox timed out" >&2; exit 1; }
    status=0
    [ "$(tr -d '\r' <"$work/LEVEL.TXT" 2>/dev/null)" = "level 0" ] || status="not 0 (ERRORLEVEL)"
    ;;
*)
    echo "usage: run-test.sh native [EMULATOR...] PROGRAM | dosbox PROGRAM.EXE" >&2
    exit 2
    ;;
esac

if [ "$status" != 0 ]; then
    echo "count ($mode): exit status $status, expected 0" >&2
    exit 1
fi
if ! cmp -s "$work/OUT.TXT" "$here/EXPECTED.TXT"; then
    echo "count ($mode): wrote '$(od -An -c "$work/OUT.TXT" 2>/dev/null | tr -s ' \n' ' ')'," \
         "expected '$(od -An -c "$here/EXPECTED.TXT" | tr -s ' \n' ' ')'" >&2
    exit 1
fi
echo "count ($mode): $(tr -d '\r' <"$work/OUT.TXT")"
