// Host memory for the emulated PC's large buffers, taken when first needed rather than as
// zero data of the program: a program then starts under a small address space limit, and
// one that is refused the memory stops with a message and a status of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rig::os {

// `size` bytes of zero host memory, on whole pages, for the rest of the process.
void* host_pages(size_t size, const char* what);

// The host's page size; 0 when it tells none that is a power of two.
size_t host_page_size();

// The whole host pages of [at, at + size) dropped, which makes them zero without touching
// them; false when the host refuses.
bool drop_host_pages(void* at, size_t size);

// A file's first `size` bytes (above 0) mapped for reading, shared with its writers; null when
// the host refuses. Another process may cut the file under the mapping: copy out of it with
// copy_mapped (mapped_copy.h).
const uint8_t* map_file(int fd, uint32_t size);

void unmap_file(const uint8_t* bytes, uint32_t size);

}  // namespace rig::os
