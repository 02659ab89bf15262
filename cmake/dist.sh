#!/bin/sh
# dist.sh FOLDER: the source tarball of the commit checked out (HEAD, without what is not
# committed) as FOLDER/rig-VERSION.tar.gz, VERSION the CMake project's. Its members lie
# under rig-VERSION/, dated by the commit, with fixed modes and owners, and gzip's header
# holds no name or time: made again from the same commit, it is the same bytes. The file
# SOURCE_DATE_EPOCH in it holds the commit's time for a build without git
# (cmake/reproducible.cmake).
set -eu
out=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd -P)
# The tree's own clone: not one that a tree unpacked inside it would find.
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" != "$source_dir" ] ||
    ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
    echo "make dist: $source_dir is no git clone with a commit (a tarball is made from one)" >&2
    exit 1
fi
version=$(git -C "$source_dir" show HEAD:CMakeLists.txt | sed -n 's/^project(rig VERSION \([0-9][0-9.]*\).*/\1/p')
[ -n "$version" ] || { echo "make dist: no project(rig VERSION ...) in CMakeLists.txt" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$source_dir" log -1 --format=%ct HEAD >"$work/SOURCE_DATE_EPOCH"
tarball=$out/rig-$version.tar.gz
git -C "$source_dir" -c tar.umask=0022 archive --format=tar --prefix="rig-$version/" \
    --add-file="$work/SOURCE_DATE_EPOCH" --output="$work/tar" HEAD
gzip -9n <"$work/tar" >"$work/tarball"
mv "$work/tarball" "$tarball"
echo "$tarball"
