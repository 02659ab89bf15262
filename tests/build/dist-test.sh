#!/bin/bash
# dist-test.sh SOURCE: make dist's tarball as a user gets it. Made twice from the same
# commit it is the same bytes; it is rig-VERSION.tar.gz (VERSION the CMake project's), its
# members are the commit's files under rig-VERSION/ and SOURCE_DATE_EPOCH, dated by the
# commit, gzip's header without a name or a time. Unpacked elsewhere, without git, the
# README's `make run ARGS="3 34"` builds the command and writes the report line, and the man
# pages are dated by its SOURCE_DATE_EPOCH. (A whole make test from it would take minutes;
# the reproducible test builds and packages both targets from the same tarball.)
# Exit 77 (skipped) where SOURCE is no git clone: make dist makes its tarball from one.
set -u
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "build:dist: $*" >&2; exit 1; }
unset SOURCE_DATE_EPOCH

if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" != "$source_dir" ] ||
    ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
    echo "build:dist: SKIPPED: $source_dir is no git clone (a tarball itself?), and make dist needs one" >&2
    exit 77
fi
version=$(sed -n 's/^project(rig VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
commit_time=$(git -C "$source_dir" log -1 --format=%ct HEAD)

for made in one two; do
    make -C "$source_dir" --no-print-directory dist DIST_DIR="$work/$made" >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "make dist failed"; }
done
tarball=$work/one/rig-$version.tar.gz
[ -f "$tarball" ] || fail "make dist made $(ls "$work/one"), not rig-$version.tar.gz"
cmp "$tarball" "$work/two/rig-$version.tar.gz" || fail "make dist made different bytes from the same commit"

# gzip's header: no FNAME flag (bit 3 of byte 3), a time of 0 (bytes 4 to 7).
[ "$(od -An -tx1 -j3 -N5 "$tarball" | tr -d ' ')" = 0000000000 ] ||
    fail "gzip's header holds a name or a time: $(od -An -tx1 -N10 "$tarball")"
git -C "$source_dir" ls-tree -r --name-only HEAD | sed "s|^|rig-$version/|" >"$work/expected"
echo "rig-$version/SOURCE_DATE_EPOCH" >>"$work/expected"
tar -tzf "$tarball" | grep -v '/$' >"$work/members" || fail "the tarball does not list"
diff <(sort "$work/expected") <(sort "$work/members") >"$work/diff" ||
    fail "its files are not the commit's under rig-$version/ (< the commit, > the tarball): $(head -n 8 "$work/diff")"
commit_date=$(date -u -d "@$commit_time" '+%Y-%m-%d %H:%M')
tar -tvzf "$tarball" --utc | awk -v d="$commit_date" '$4 " " $5 != d { print; exit 1 }' >"$work/dated" ||
    fail "a member is not dated by the commit ($commit_date UTC): $(cat "$work/dated")"

mkdir "$work/unpacked" && tar -xzf "$tarball" -C "$work/unpacked" || fail "the tarball does not unpack"
tree=$work/unpacked/rig-$version
[ "$(cat "$tree/SOURCE_DATE_EPOCH")" = "$commit_time" ] || fail "its SOURCE_DATE_EPOCH is not the commit's time, $commit_time"
[ -e "$tree/.git" ] && fail "the tarball holds .git"
# Another commit time, a day that is not today's, so that a date taken from the clock shows.
echo 1000000000 >"$tree/SOURCE_DATE_EPOCH"
make -C "$tree" --no-print-directory run ARGS="3 34" >"$work/log" 2>"$work/err" ||
    { cat "$work/log" "$work/err" >&2; fail "make run ARGS=\"3 34\" failed in the unpacked tarball"; }
[ "$(tail -n 1 "$work/err" | od -An -tx1)" = "$(printf 'Dunarig: RigJOBS? - Tasker not loaded\r\n' | od -An -tx1)" ] ||
    fail "make run ARGS=\"3 34\" wrote '$(tail -n 1 "$work/err")', not the report line"
for page in rigerr.1 librig.3; do
    grep -q '^\.TH [A-Z]* [0-9] "2001-09-09" "rig '"$version"'"' "$tree/build/default/docs/$page" ||
        fail "with SOURCE_DATE_EPOCH 1000000000, the unpacked tarball's $page is not dated 2001-09-09: $(grep '^\.TH' "$tree/build/default/docs/$page")"
done
echo "make dist: rig-$version.tar.gz, the commit's $(wc -l <"$work/members") files dated by it, the same bytes made twice;" \
     "unpacked without git, make run ARGS=\"3 34\" writes the report line and the man pages take its date"
