#!/bin/sh
# near-object-test.sh CXX NM OBJCOPY READELF LD: the join's check of where data lies, by
# object and whatever the data's names: a static of the system outside the data segment, or
# of the emulated PC inside it, fails the join; data on its own side passes.
set -u
cxx=$1 nm=$2 objcopy=$3 readelf=$4 ld=$5
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "near-object-test: $*" >&2; exit 1; }

# join KIND SOURCE [SCRIPT]: compiles SOURCE and joins it as KIND; the join's status.
join() {
    printf '%s\n' "$2" >"$work/part.cpp"
    "$cxx" -std=c++20 -O2 -fdata-sections -c "$work/part.cpp" -o "$work/part.o" || fail "cannot compile: $2"
    if [ "$1" = near ]; then script="-T $here/cmake/near-object.ld"; else script=; fi
    "$here/cmake/near-object.sh" "$1" "$work/joined.o" "$nm" "$objcopy" "$readelf" \
        "$ld" -r --force-group-allocation $script "$work/part.o" 2>"$work/err"
}

# The system's statics, whatever their names and sections, land in the data segment.
join near 'int scratch = 1; int kept; const char text[] = "x"; int* use() { static int local = 2; (void)text; return &local; }' ||
    fail "the system's plain statics were refused: $(cat "$work/err")"
# One the compiler puts in a section of a kind the script does not collect is refused.
join near '__attribute__((section(".tdata_of_our_own"))) int odd = 3;' &&
    fail "a system static in a section the data segment does not collect passed"
grep -q "outside the data segment" "$work/err" || fail "the refusal did not say why: $(cat "$work/err")"
# The PC's statics stay host data; one marked for the data segment is refused, named scratch.
join host 'namespace rig::emulated { int state = 4; }' || fail "the PC's plain statics were refused: $(cat "$work/err")"
join host '__attribute__((section("rig_data"))) int scratch = 5;' &&
    fail "a PC static in the data segment passed"
grep -q "inside the data segment" "$work/err" || fail "the refusal did not say why: $(cat "$work/err")"
echo "near-object: the system's data in the data segment and the PC's out of it, whatever their names; both misplacings refused"
