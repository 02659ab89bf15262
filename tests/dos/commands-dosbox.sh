#!/bin/bash
# RIGERR.EXE and the exit table inside DOS: every row of tests/commands/report.txt and
# exits.txt becomes a line of one batch file, run by REDIR.EXE in one DOSBox launch; the
# bytes each program wrote to handle 2, the exit code REDIR.EXE saw (4Dh) and ERRORLEVEL
# are then compared with the tables. Called by run-dosbox.sh once the engine is known to
# exist (dosbox.sh).
set -u
build=$1
here=$2
tables=$here/../commands

. "$(dirname "$0")/dosbox.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/RIGERR.EXE "$build"/EXITS.EXE "$build"/REDIR.EXE "$work"/

# The rows of a table: "left | right [| more]", comments and empty lines left out.
rows() { grep -v -e '^#' -e '^$' "$1"; }

# One batch line per row; ERRORLEVEL is tested where COMMAND.COM sees it.
level_test() {  # code file
    if [ "$1" -eq 0 ]; then
        printf 'IF NOT ERRORLEVEL 1 ECHO level 0> %s\r\n' "$2"
    elif [ "$1" -eq 255 ]; then
        printf 'IF ERRORLEVEL 255 ECHO level 255> %s\r\n' "$2"
    else
        printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO level %d> %s\r\n' "$1" $(($1 + 1)) "$1" "$2"
    fi
}

{
    printf '@ECHO OFF\r\n'
    n=0
    while IFS= read -r row; do
        n=$((n + 1))
        printf 'REDIR.EXE R%d.ERR RIGERR.EXE %b > R%d.OUT\r\n' $n "${row%% | *}" $n
        level_test 0 "R$n.LVL"
    done < <(rows "$tables/report.txt")
    n=0
    while IFS= read -r row; do
        n=$((n + 1))
        IFS='|' read -r words code _ <<<"$row"
        printf 'REDIR.EXE X%d.ERR EXITS.EXE %s > X%d.OUT\r\n' $n "${words% }" $n
        level_test $((code)) "X$n.LVL"
    done < <(rows "$tables/exits.txt")
} >"$work/COMMANDS.BAT"

run_batch "RIGERR" "$work" COMMANDS.BAT

fail=0
passed=0
# same FILE EXPECTED-BYTES WHAT: the file holds exactly the bytes.
same() {
    if cmp -s "$1" <(printf '%b' "$2"); then return 0; fi
    echo "RIGERR: $3: $(basename "$1") held '$(od -An -c "$1" 2>/dev/null | tr -s ' \n' ' ')', expected '$2'" >&2
    return 1
}

n=0
while IFS= read -r row; do
    n=$((n + 1))
    words=${row%% | *}
    ok=1
    same "$work/R$n.ERR" "${row#* | }\r\n" "RIGERR $words: handle 2" || ok=0
    same "$work/R$n.OUT" "exit 000\r\n" "RIGERR $words: exit code" || ok=0
    same "$work/R$n.LVL" "level 0\r\n" "RIGERR $words: ERRORLEVEL" || ok=0
    [ $ok -eq 1 ] && passed=$((passed + 1)) || fail=1
done < <(rows "$tables/report.txt")

n=0
while IFS= read -r row; do
    n=$((n + 1))
    IFS='|' read -r words code ended <<<"$row"
    words=${words% }
    code=$((code))
    suffix=""
    [ "${ended// /}" = resident ] && suffix=" resident"
    ok=1
    same "$work/X$n.OUT" "$(printf 'exit %03d' $code)$suffix\r\n" "EXITS $words: 4Dh" || ok=0
    same "$work/X$n.LVL" "level $code\r\n" "EXITS $words: ERRORLEVEL" || ok=0
    [ $ok -eq 1 ] && passed=$((passed + 1)) || fail=1
done < <(rows "$tables/exits.txt")

echo "RIGERR: $passed rows of the report and exit tables hold inside DOS ($engine_label)"
exit $fail
