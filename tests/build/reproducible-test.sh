#!/bin/bash
# reproducible-test.sh SOURCE: two copies of the committed tree, in folders of different
# depth, each built (only what is compared: rigerr, librig.a and librig_program.a of the
# default preset, RIGERR.EXE and the real-mode librig.a of the dos preset) and packaged as
# make package does, the second started seconds after the first and under another umask:
# every file must be the same bytes, and the packages' members sorted by name and owned by
# root (which the same user on the same disk cannot show by difference). With git, the
# first copy is make dist's tarball unpacked (the commit's time read from its file
# SOURCE_DATE_EPOCH) and the second a clone (the time from git); from a tree without git
# (make dist's tarball), two copies of the tree as it is, without build/.
set -u
source_dir=$(realpath "$1")
work=$(mktemp -d)
# A build still running (the first, when the second failed) ends before its folder goes.
trap 'wait; rm -rf "$work"' EXIT
fail() { echo "build:reproducible: $*" >&2; exit 1; }
# Each copy finds the commit's time its own way.
unset SOURCE_DATE_EPOCH

first=$work/one second=$work/two/levels/deeper
# The tree's own clone, not one that a tree unpacked inside it would find.
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ] &&
    commit=$(git -C "$source_dir" rev-parse --verify -q HEAD); then
    tarball=$("$source_dir/cmake/dist.sh" "$work/dist") || fail "make dist's script failed"
    mkdir -p "$first" && tar -xzf "$tarball" -C "$first" --strip-components=1 || fail "$tarball does not unpack"
    git clone -q --shared --no-checkout "$source_dir" "$second" && git -C "$second" checkout -q --detach "$commit" ||
        fail "git clone of $source_dir failed"
    copies="make dist's tarball in $first and a clone in $second"
else
    for copy in "$first" "$second"; do
        mkdir -p "$copy" && tar -C "$source_dir" --exclude=./build -cf - . | tar -xf - -C "$copy" ||
            fail "copying $source_dir failed"
    done
    copies="copies of $source_dir in $first and $second"
fi

build() {  # COPY UMASK: its build and its packages, in COPY/build
    (umask "$2" && cd "$1" &&
        cmake --preset default >/dev/null && cmake --build --preset default --target rigerr rig rig_program rig_docs &&
        cmake --preset dos >/dev/null && cmake --build --preset dos --target rigerr rig_dos &&
        cd build && cpack --config default/CPackConfig.cmake -B packages) >"$1.log" 2>&1
}
# Side by side, the second started some seconds after the first: every step of it runs
# at another time than the same step of the first.
build "$first" 022 &
first_build=$!
sleep 3
build "$second" 077 || { cat "$second.log" >&2; fail "the build or the packages of $second failed"; }
wait $first_build || { cat "$first.log" >&2; fail "the build or the packages of $first failed"; }

# hint FILE: where two copies of FILE differ, as far as a look can tell.
hint() {
    local a=$first/build/$1 b=$second/build/$1 copy
    for copy in "$first" "$second"; do
        grep -qaF "$copy" "$copy/build/$1" &&
            echo "  $1 of $copy holds that folder's name: a path the prefix maps miss (cmake/reproducible.cmake)"
    done
    case $1 in
    *.a)
        mkdir -p "$work/ar1" "$work/ar2"
        (cd "$work/ar1" && ar x "$a") && (cd "$work/ar2" && ar x "$b")
        diff <(ar tv "$a") <(ar tv "$b") | sed 's/^/  members: /'
        for member in $(ar t "$a"); do
            cmp -s "$work/ar1/$member" "$work/ar2/$member" || echo "  member $member differs"
        done
        ;;
    *deb)
        diff <(ar tv "$a") <(ar tv "$b") | sed 's/^/  ar: /'
        diff <(dpkg-deb --fsys-tarfile "$a" | tar -tv --full-time) <(dpkg-deb --fsys-tarfile "$b" | tar -tv --full-time) |
            head -n 6 | sed 's/^/  data: /'
        ;;
    *.tar.gz)
        diff <(tar -tvzf "$a" --full-time) <(tar -tvzf "$b" --full-time) | head -n 6 | sed 's/^/  members: /'
        ;;
    esac
    echo "  (diffoscope $a $b shows every difference)"
}

compared="default/rigerr default/librig.a default/librig_program.a dos/RIGERR.EXE dos/librig.a"
listed() { (cd "$1/build" && ls packages/*.deb packages/*.ddeb packages/*.tar.gz 2>/dev/null); }
packages=$(listed "$first")
[ -n "$packages" ] || fail "cpack made no .deb and no .tar.gz in $first/build/packages"
[ "$packages" = "$(listed "$second")" ] ||
    fail "the copies made different packages: $(ls "$first/build/packages") and $(ls "$second/build/packages")"
differ=0
for file in $compared $packages; do
    if ! cmp "$first/build/$file" "$second/build/$file"; then
        hint "$file"
        differ=$((differ + 1))
    fi
done
[ $differ -eq 0 ] || fail "$differ of the files differ between $copies"

for file in $packages; do
    case $file in
    *deb) members() { dpkg-deb --fsys-tarfile "$1" | tar -tv --numeric-owner; } ;;
    *) members() { tar -tzvf "$1" --numeric-owner; } ;;
    esac
    members "$first/build/$file" | awk '{ print $6 }' | LC_ALL=C sort -c 2>&1 |
        sed "s|^|$file: members not sorted by name: |" | grep . >&2 && fail "$file's members are not in order"
    members "$first/build/$file" | awk '$2 != "0/0"' | head -n 3 | sed "s|^|$file: |" | grep . >&2 &&
        fail "$file has members not owned by root"
done
echo "reproducible: $(echo $compared $packages | wc -w) files the same bytes from $copies"
