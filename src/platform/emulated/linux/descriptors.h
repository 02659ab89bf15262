// Host descriptors the emulated PC keeps for itself (its memory, its drive root, the files
// DOS opens) never take 0, 1 or 2: those numbers are the host program's standard streams,
// open or closed, and a closed one must stay closed for the handle that stands for it.
#pragma once

namespace rig::emulated {

// `fd`, or a copy of it above 2 (close-on-exec) when it took a standard number; -1 stays -1.
int above_standard(int fd);

// The path that names an open descriptor's file (/proc/self/fd/N), for the host calls that
// take a path: a watch on the file.
struct DescriptorPath {
    char text[32];
};
DescriptorPath descriptor_path(int fd);

}  // namespace rig::emulated
