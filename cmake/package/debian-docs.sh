#!/bin/sh
# debian-docs.sh OUT SOURCE VERSION MAINTAINER: the installed tree's documents as Debian
# reads them, written into OUT: the man pages configured there gzipped, copyright in Debian's
# machine-readable format (from LICENSE), and changelog.gz, the Debian changelog of this
# native package (from CHANGELOG.md's sections from VERSION down). gzip -9n: the most
# compression, and no name or time in the header, so the same sources give the same bytes.
set -eu
out=$1 source=$2 version=$3 maintainer=$4
mkdir -p "$out"
for page in rigerr.1 librig.3; do
    gzip -9n <"$out/$page" >"$out/$page.gz.new"
done
awk -f "$source/cmake/package/copyright.awk" "$source/LICENSE" >"$out/copyright.new"
awk -v package=rig -v version="$version" -v maintainer="$maintainer" \
    -f "$source/cmake/package/changelog.awk" "$source/CHANGELOG.md" >"$out/changelog"
gzip -9n <"$out/changelog" >"$out/changelog.gz.new"
for file in rigerr.1.gz librig.3.gz copyright changelog.gz; do
    mv "$out/$file.new" "$out/$file"
done
