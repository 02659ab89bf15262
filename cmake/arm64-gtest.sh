#!/bin/sh
# arm64-gtest.sh PREFIX: GoogleTest for aarch64 under PREFIX (what the arm64 preset's
# GTest_DIR names), built from the sources Debian's libgtest-dev ships, with the arm64
# toolchain file. Built only when PREFIX holds none yet; made beside it and moved into
# place, so that an interrupted build leaves nothing that passes for one.
set -eu
prefix=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
sources=/usr/src/googletest
[ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && { echo "GoogleTest for aarch64: in $prefix"; exit 0; }
[ -f "$sources/CMakeLists.txt" ] || { echo "arm64-gtest: no GoogleTest sources in $sources (install libgtest-dev)" >&2; exit 1; }
work=$prefix.part
rm -rf "$work"
cmake -S "$sources" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build"
DESTDIR=$work/root cmake --install "$work/build" >/dev/null
rm -rf "$prefix"
mv "$work/root$prefix" "$prefix"
rm -rf "$work"
echo "GoogleTest for aarch64: built into $prefix"
