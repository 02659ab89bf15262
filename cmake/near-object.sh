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
# The emulated PC's state must never be in the data segment: a load would reset it.
if objdump -t "$out.tmp" | awk '$0 ~ / rig_(data|text)[ \t]/ && $NF ~ /^_Z+N3rig8emulated/' | grep -q .; then
    echo "near-object.sh: emulated PC state landed in the data segment:" >&2
    objdump -t "$out.tmp" | awk '$0 ~ / rig_(data|text)[ \t]/ && $NF ~ /^_Z+N3rig8emulated/' >&2
    exit 1
fi
if [ -s "$out.weak" ]; then
    "$objcopy" --localize-symbols="$out.weak" "$out.tmp" "$out"
else
    mv "$out.tmp" "$out"
fi
rm -f "$out.tmp" "$out.weak"
