#include "rig/platform/emulated/os/descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace rig::os {

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) >= 0; }

Access descriptor_access(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return Access::read_write;
    const int mode = flags & O_ACCMODE;
    return mode == O_RDONLY ? Access::read : mode == O_WRONLY ? Access::write : Access::read_write;
}

bool close_descriptor(int fd) { return close(fd) == 0 || errno == EINTR; }

int copy_above_standard(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 3); }

int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = copy_above_standard(fd);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

namespace {

// Named, so that it stays host data: a text without a name would lie in the data segment,
// whose pages a forked copy that boots a PC of its own may share and change.
constexpr char DESCRIPTORS[] = "/proc/self/fd/";

}  // namespace

DescriptorPath descriptor_path(int fd) {
    DescriptorPath path{};
    size_t n = 0;
    for (; DESCRIPTORS[n] != '\0'; ++n) path.text[n] = DESCRIPTORS[n];
    char digits[12];
    size_t d = 0;
    for (auto v = static_cast<unsigned>(fd); d == 0 || v != 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
    while (d != 0) path.text[n++] = digits[--d];
    path.text[n] = '\0';
    return path;
}

}  // namespace rig::os
