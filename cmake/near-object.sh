#!/bin/sh
# near-object.sh OUTPUT NM OBJCOPY LINK-COMMAND... (a relocatable link of the objects)
# Joins objects into one relocatable object whose data all lies in the sections of the
# data segment (cmake/near-object.ld). Its inline functions and template instances are
# made its own, so a program's copy of the same never takes their place.
set -eu
out=$1 nm=$2 objcopy=$3
shift 3
"$@" -o "$out.tmp"
"$nm" --defined-only "$out.tmp" | awk '$2 ~ /^[VvWw]$/ { print $3 }' >"$out.weak"
"$objcopy" --localize-symbols="$out.weak" "$out.tmp" "$out"
rm -f "$out.tmp" "$out.weak"
