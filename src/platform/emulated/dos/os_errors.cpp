#include "rig/platform/emulated/dos/os_errors.h"

#include <cerrno>

#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/os/descriptors.h"

namespace rig::emulated::dos {

namespace {

// A descriptor that is not (or no longer) open is an invalid handle; one open in the other
// direction only is access denied, as DOS answers for a handle opened for reading alone.
uint16_t bad_descriptor_code(int fd) { return os::descriptor_open(fd) ? ACCESS_DENIED : INVALID_HANDLE; }

}  // namespace

uint16_t open_error_code(int error) {
    switch (error) {
        case ENOENT: return FILE_NOT_FOUND;
        case ENOTDIR: case ENAMETOOLONG: case ELOOP: return PATH_NOT_FOUND;
        case EMFILE: case ENFILE: return TOO_MANY_OPEN_FILES;
        case ENOMEM: return INSUFFICIENT_MEMORY;
        default: return ACCESS_DENIED;  // EACCES, EPERM, EROFS, EISDIR, EXDEV, ENOSPC, ...
    }
}

uint16_t read_error_code(int error, int fd) {
    switch (error) {
        case EBADF: return bad_descriptor_code(fd);
        case EISDIR: case EINVAL: return ACCESS_DENIED;
        default: return READ_FAULT;
    }
}

uint16_t write_error_code(int error, int fd) {
    if (error == EBADF) return bad_descriptor_code(fd);
    return WRITE_FAULT;  // ENOSPC, EIO, EPIPE, EFBIG, EDQUOT, ECONNRESET, ...
}

}  // namespace rig::emulated::dos
