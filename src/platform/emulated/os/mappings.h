// Host memory for the emulated PC's large buffers, taken when first needed rather than as
// zero data of the program: a program then starts under a small address space limit, and
// one that is refused the memory stops with a message and a status of its own.
#pragma once

#include <cstddef>

namespace rig::emulated {

// `size` bytes of zero host memory, on whole pages, for the rest of the process.
void* host_pages(size_t size, const char* what);

}  // namespace rig::emulated
