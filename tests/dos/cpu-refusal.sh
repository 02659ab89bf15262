#!/bin/bash
# The processor check of every DOS program of ours, on DOSBox-X emulating RIG_DOS_CPU
# (dosbox.sh). Below a 386 (8086, 286) each program, run by REDIR86.COM (8086 code), writes
# the one refusal line to handle 2 and ends with status 255, which 4Dh and ERRORLEVEL show;
# RIGERR.EXE run by the shell itself gives ERRORLEVEL 255 too, and DOS goes on running: the
# batch's next command runs. On a 386 the check lets the program through: RIGERR.EXE reports.
set -u
build=$1
here=$2

. "$(dirname "$0")/dosbox.sh"
need_engine "CPU check"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/*.EXE "$build"/REDIR86.COM "$work"/

refusal='This program needs a 386 or later processor.\r\n'
case ${RIG_DOS_CPU:?the CPU to emulate} in
386 | 486 | pentium) programs=RIGERR.EXE status=0 ;;
*) programs=$(cd "$work" && ls ./*.EXE | sed 's|^\./||') status=255 ;;
esac
# ERRORLEVEL is tested where COMMAND.COM sees it: 255, or 0 (not 1 or more).
level_test() {  # FILE
    if [ $status -eq 0 ]; then
        printf 'IF NOT ERRORLEVEL 1 ECHO level 0> %s\r\n' "$1"
    else
        printf 'IF ERRORLEVEL 255 ECHO level 255> %s\r\n' "$1"
    fi
}
{
    printf '@ECHO OFF\r\n'
    for program in $programs; do
        printf 'REDIR86.COM %s.ERR %s 3 34 > %s.OUT\r\n' "${program%.EXE}" "$program" "${program%.EXE}"
        level_test "${program%.EXE}.LVL"
    done
    printf 'RIGERR.EXE 3 34\r\n'
    level_test SHELL.LVL
    printf 'ECHO next> NEXT.TXT\r\n'
} >"$work/CPU.BAT"

# A program that reaches an instruction the CPU lacks hangs: a launch takes 3 s or so.
RIG_DOS_TIMEOUT=60 run_batch "CPU check" "$work" CPU.BAT

fail=0
# same FILE EXPECTED-BYTES WHAT: the file holds exactly the bytes.
same() {
    if cmp -s "$work/$1" <(printf '%b' "$2"); then return 0; fi
    echo "CPU check ($engine_label): $3: $1 held '$(od -An -c "$work/$1" 2>/dev/null | tr -s ' \n' ' ')', expected '$2'" >&2
    fail=1
}
line=$refusal
[ "$status" -eq 0 ] && line='Dunarig: RigJOBS? - Tasker not loaded\r\n'
for program in $programs; do
    base=${program%.EXE}
    same "$base.ERR" "$line" "$program: handle 2"
    same "$base.OUT" "$(printf 'exit %03d' $status)\r\n" "$program: exit code (4Dh)"
    same "$base.LVL" "level $status\r\n" "$program: ERRORLEVEL"
done
same SHELL.LVL "level $status\r\n" "RIGERR.EXE from the shell: ERRORLEVEL"
same NEXT.TXT 'next\r\n' "the batch goes on after the programs"

[ $fail -eq 0 ] && echo "CPU check ($engine_label): $(echo $programs | wc -w) programs, status $status$([ $status -ne 0 ] && echo ', the refusal line'), DOS still running"
exit $fail
