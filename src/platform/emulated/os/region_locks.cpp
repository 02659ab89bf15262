/*
 * Describes a byte range as a struct flock and hands it to fcntl, to set or drop a lock without
 * waiting, or to ask whether a write lock there would conflict.
 */
#include "rig/platform/emulated/os/region_locks.h"

#include <cerrno>
#include <fcntl.h>

namespace rig::os {

namespace {

struct flock region(short type, int64_t start, int64_t length) {
    // Zeroed, as the F_OFD commands fail with EINVAL unless l_pid is 0.
    struct flock host {};
    host.l_type = type;
    host.l_whence = SEEK_SET;
    host.l_start = static_cast<off_t>(start);
    host.l_len = static_cast<off_t>(length);
    return host;
}

short type_of(RegionLock lock) {
    return lock == RegionLock::shared ? F_RDLCK : lock == RegionLock::exclusive ? F_WRLCK : F_UNLCK;
}

}  // namespace

int lock_region(int fd, RegionLock lock, uint32_t start, uint32_t length) {
    struct flock host = region(type_of(lock), start, length);
    return fcntl(fd, F_OFD_SETLK, &host) == 0 ? 0 : errno;
}

int region_taken(int fd, uint32_t start, uint32_t length) {
    // Asked as a write lock, which conflicts with shared and exclusive locks alike; a read lock
    // would miss shared ones.
    struct flock host = region(F_WRLCK, start, length);
    if (fcntl(fd, F_OFD_GETLK, &host) != 0) return -errno;
    return host.l_type == F_UNLCK ? 0 : 1;
}

bool held_by_another(int fd, int64_t start, int64_t length) {
    struct flock host = region(F_WRLCK, start, length);
    if (fcntl(fd, F_OFD_GETLK, &host) == 0) return host.l_type != F_UNLCK;
    // Built anew, since a query writes its answer into the struct it is given.
    host = region(F_WRLCK, start, length);
    return fcntl(fd, F_GETLK, &host) != 0 || host.l_type != F_UNLCK;
}

}  // namespace rig::os
