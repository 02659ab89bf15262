/*
 * Swaps a descriptor numbered 0 to 2 for a duplicate numbered 3 or more.
 */
#include "platform/emulated/linux/descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace rig::emulated {

int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // Kept across close, which may overwrite the reason fcntl failed.
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}

}  // namespace rig::emulated
