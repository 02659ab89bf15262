# Linux on arm64 from an amd64 Debian: Debian's cross compiler (g++-aarch64-linux-gnu), its
# sysroot for headers, libraries and packages, and qemu-user to run what is built, so that
# ctest (and gtest_discover_tests) run the tests through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)

set(RIG_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${RIG_AARCH64_SYSROOT})

# Libraries, headers and packages from the sysroot alone (and from the roots a user adds:
# CMAKE_FIND_ROOT_PATH=PREFIX for a prefix of aarch64 packages). Programs from the sysroot
# first, whose bin holds the target's binutils by their plain names (ld.bfd for the join of
# objects), then from the host.
list(APPEND CMAKE_FIND_ROOT_PATH ${RIG_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
