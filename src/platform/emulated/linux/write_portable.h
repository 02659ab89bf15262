// DOS's quick write (dos/write.h) makes one write(2); in its portable form, the C library's,
// inline so that it adds no frame of ours. The form dos/write.h takes is the processor's (arch/,
// chosen by CMake), this one where it has none of its own.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

namespace rig::emulated::dos::portable {

// The bytes written, else a negative number.
inline ssize_t write_directly(int fd, const void* from, size_t count) { return ::write(fd, from, count); }

}  // namespace rig::emulated::dos::portable
