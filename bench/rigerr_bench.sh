#!/bin/sh
# The command as users run it, beside a floor: a static C program that writes the same 39
# bytes to standard error with one write(2) and exits. Instructions (callgrind), calls to
# malloc, peak resident memory, wall time (hyperfine, medians; and taking turns run by run)
# and the size of RIGERR.EXE's loaded image. Figures only: nothing here passes or fails on
# them.
# rigerr_bench.sh RIGERR [RIGERR.EXE]
set -eu
rigerr=$1
dos_exe=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '#include <unistd.h>\nint main(void) { write(2, "Dunarig: RigJOBS? - Tasker not loaded\\r\\n", 39); return 0; }\n' >"$work/floor.c"
cc -O2 -static "$work/floor.c" -o "$work/floor"

echo "== rigerr 3 34 beside the floor"
[ "$("$rigerr" 3 34 2>&1 >/dev/null | od -An -c | tr -d ' \n')" = "$("$work/floor" 2>&1 | od -An -c | tr -d ' \n')" ] ||
    { echo "rigerr 3 34 does not write the floor's bytes" >&2; exit 1; }

# Instructions and calls to malloc, from callgrind.
profile() {
    name=$1
    shift
    valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$work/$name.out" "$@" >/dev/null 2>"$work/$name.log" || true
    instructions=$(sed -n 's/^summary: //p' "$work/$name.out")
    calls=$(grep -A1 -E '^cfn=(\([0-9]+\) )?malloc$' "$work/$name.out" | awk -F'[= ]' '/^calls=/ {n += $2} END {print n + 0}')
    echo "$instructions $calls"
}
set -- $(cd "$work" && profile floor ./floor)
floor_ir=$1 floor_malloc=$2
set -- $(profile rigerr "$rigerr" 3 34)
rig_ir=$1 rig_malloc=$2
awk -v f="$floor_ir" -v r="$rig_ir" 'BEGIN { printf "instructions  floor %d  rigerr %d  %.2fx\n", f, r, r / f }'
echo "malloc calls  floor $floor_malloc  rigerr $rig_malloc (both made by the C run-time's start-up)"

# Peak resident memory, the median of 21 runs each, read by peak_rss as each run exits (a
# figure from a forking parent would count the parent's pages too). The pages of a binary
# that a run maps depend on how the page cache holds its file, so both files are first put
# out of the cache and read back by one run, as a binary installed earlier is held.
cc -O2 "$(dirname "$0")/peak_rss.c" -o "$work/peak_rss"
python3 - "$work/floor" "$rigerr" <<'PY'
import os, sys
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    os.fsync(fd)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)
PY
"$work/floor" 2>/dev/null; "$rigerr" 3 34 2>/dev/null
peak() {
    i=0
    while [ $i -lt 21 ]; do "$work/peak_rss" "$@" 2>/dev/null; i=$((i + 1)); done | sort -n | sed -n 11p
}
floor_kb=$(peak "$work/floor")
rig_kb=$(peak "$rigerr" 3 34)
echo "peak RSS      floor ${floor_kb} KiB  rigerr ${rig_kb} KiB  +$((rig_kb - floor_kb)) KiB"

# Wall time: medians of 200 runs each, in nine rounds that take turns, so that the drift of a
# shared machine falls on both alike; the median of the rounds' ratios, and their spread.
if command -v hyperfine >/dev/null 2>&1; then
    round=0
    while [ $round -lt 9 ]; do
        hyperfine -N --warmup 20 --runs 200 --export-json "$work/wall$round.json" "$work/floor" "$rigerr 3 34" >/dev/null 2>&1
        round=$((round + 1))
    done
    python3 - "$work"/wall?.json <<'PY'
import json, statistics, sys
rounds = [json.load(open(p))["results"] for p in sys.argv[1:]]
floors = [r[0]["median"] for r in rounds]
rigerrs = [r[1]["median"] for r in rounds]
ratios = sorted(g / f for f, g in zip(floors, rigerrs))
print(f"wall (median) floor {statistics.median(floors) * 1e6:.0f} us  rigerr {statistics.median(rigerrs) * 1e6:.0f} us  "
      f"{statistics.median(ratios):.2f}x (rounds {ratios[0]:.2f}x to {ratios[-1]:.2f}x)")
PY
fi

# Wall time again, the two taking turns at every run: 3000 runs each, medians.
cc -O2 "$(dirname "$0")/take_turns.c" -o "$work/take_turns"
set -- $("$work/take_turns" 3000 "$work/floor" "$rigerr 3 34")
echo "wall (turns)  floor $1 us  rigerr $2 us  $3x (3000 runs each, taking turns run by run)"

if [ -n "$dos_exe" ] && [ -f "$dos_exe" ]; then
    python3 - "$dos_exe" <<'PY'
import struct, sys
h = struct.unpack("<13H", open(sys.argv[1], "rb").read(26))
last, pages, header, minimum = h[1], h[2], h[4], h[5]
image = (pages - 1) * 512 + (last or 512) - header * 16
print(f"RIGERR.EXE    loaded image {(image + 15) // 16 + minimum:#x} paragraphs (file image {(image + 15) // 16:#x} + minimum allocation {minimum:#x})")
PY
fi
