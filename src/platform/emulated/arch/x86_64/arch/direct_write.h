// DOS's quick write on x86-64 (dos/write.h takes it, chosen by CMake): one write(2) made
// here, with no frame of the C library's between. A frame that returns after a system call
// costs about as much as the rest of a DOS write together, since the kernel leaves the
// return predictions of the frames above it wrong: a 64-byte DOS write takes about 1.09x a
// raw write(2) so, 1.15x through the C library's (bench/dos_write_bench.cpp).
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace rig::emulated::dos::x86_64 {

// The bytes written, else the host's error as a negative number (errno is left alone).
inline ssize_t write_directly(int fd, const void* from, size_t count) {
    ssize_t result = 1;  // the number of write(2)
    asm volatile("syscall" : "+a"(result) : "D"(fd), "S"(from), "d"(count) : "rcx", "r11", "memory");
    return result;
}

}  // namespace rig::emulated::dos::x86_64

namespace rig::emulated::dos {

using x86_64::write_directly;

}  // namespace rig::emulated::dos
