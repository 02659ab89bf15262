// Host descriptors the emulated PC keeps for itself (its memory, its drive root, the files
// DOS opens) never take 0, 1 or 2: those numbers are the host program's standard streams,
// open or closed, and a closed one must stay closed for the handle that stands for it.
#pragma once

#include <cstdint>

namespace rig::os {

// How a descriptor was opened.
enum class Access : uint8_t { read, write, read_write };

// Whether `fd` is an open descriptor.
bool descriptor_open(int fd);

// The access `fd` was opened with; read_write when it is not open.
Access descriptor_access(int fd);

// Closes `fd`; false when the host reports that written data did not reach the file (an
// interrupted close counts as closed).
bool close_descriptor(int fd);

// A copy of `fd` numbered 3 or above, close-on-exec; -1 when the host gives none.
int copy_above_standard(int fd);

// `fd`, or a copy of it above 2 (close-on-exec) when it took a standard number; -1 stays -1.
int above_standard(int fd);

// The path that names an open descriptor's file (/proc/self/fd/N), for the host calls that
// take a path: a watch on the file.
struct DescriptorPath {
    char text[32];
};
DescriptorPath descriptor_path(int fd);

}  // namespace rig::os
