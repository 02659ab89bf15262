#!/bin/sh
# near-object.sh KIND OUTPUT NM OBJCOPY READELF LINK-COMMAND... (a relocatable link of objects)
# Joins objects into one relocatable object. KIND near: the system's objects, their data all
# in the data segment's sections (cmake/near-object.ld); KIND host: the emulated PC's, none
# of theirs there. Either way the join is checked, by object and not by any name: a static
# on the wrong side fails the build. The joined object's inline functions and template
# instances are made its own, so a program's copy of the same never takes their place.
set -eu
kind=$1 out=$2 nm=$3 objcopy=$4 readelf=$5
shift 5
"$@" -o "$out.tmp"

# The object's data symbols and the sections they lie in, as "SECTION NAME" lines.
data_symbols() {
    "$readelf" -sW "$1" | awk '$4 == "OBJECT" && $7 ~ /^[0-9]+$/ { print $7, $8 }' >"$out.symbols"
    "$readelf" -SW "$1" | sed -n 's/^ *\[ *\([0-9]*\)\] \([^ ]*\) .*/\1 \2/p' >"$out.sections"
    awk 'NR == FNR { name[$1] = $2; next } { print name[$1], $2 }' "$out.sections" "$out.symbols"
    rm -f "$out.symbols" "$out.sections"
}

misplaced=$(data_symbols "$out.tmp" | awk -v kind="$kind" '
    # The records a sanitizer adds to the system are host data of the sanitizer.
    function sanitizer_record(name) { return name ~ /^(\.L|__unnamed_|__odr_asan|_ZTI|_ZTS)/ }
    kind == "near" && $1 !~ /^rig_(data|text|zero)$/ && !sanitizer_record($2) { print }
    kind == "host" && $1 ~ /^rig_/ { print }')
if [ -n "$misplaced" ]; then
    if [ "$kind" = near ]; then
        echo "near-object.sh: data of the system outside the data segment (section, symbol):" >&2
    else
        echo "near-object.sh: data of the emulated PC inside the data segment (section, symbol):" >&2
    fi
    echo "$misplaced" >&2
    rm -f "$out.tmp"
    exit 1
fi

"$nm" --defined-only "$out.tmp" | awk '$2 ~ /^[VvWw]$/ { print $3 }' >"$out.weak"
if [ -s "$out.weak" ]; then
    "$objcopy" --localize-symbols="$out.weak" "$out.tmp" "$out"
else
    mv "$out.tmp" "$out"
fi
rm -f "$out.tmp" "$out.weak"
