# Cross build of the Linux target for aarch64 from another machine, with Debian's
# g++-aarch64-linux-gnu (its C library and headers in /usr/aarch64-linux-gnu):
#   cmake -S . -B build/aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Programs built run under qemu-user (Debian's qemu-user), which the tests run them through.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(RIG_CROSS_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;${RIG_CROSS_SYSROOT})

# Libraries, headers and packages (GoogleTest built for aarch64 and installed there, say)
# from the cross sysroot and the prefixes given; the build machine's programs from its own.
list(APPEND CMAKE_FIND_ROOT_PATH ${RIG_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
