/*
 * Opens host devices with the asked access and answers either a descriptor or a negated errno, so
 * the sign alone tells a caller which it got.
 */
#include "rig/platform/emulated/os/device_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rig::os {

namespace {

// Indexed by the value of Access, so the order here must follow that enum's.
constexpr int ACCESS_FLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};

// Named, so that they stay host data (see descriptors.cpp).
constexpr char NULL_DEVICE[] = "/dev/null";
constexpr char TERMINAL[] = "/dev/tty";

int flags_of(Access access) { return ACCESS_FLAGS[static_cast<int>(access)] | O_CLOEXEC; }

int or_error(int fd) { return fd >= 0 ? fd : -errno; }

}  // namespace

int open_null(Access access) { return or_error(open(NULL_DEVICE, flags_of(access))); }

int open_terminal(Access access) { return or_error(open(TERMINAL, flags_of(access) | O_NOCTTY)); }

int open_absent() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -errno;
    // With the peer closed, a read of the kept end answers 0 at once and a write fails with EPIPE.
    close(ends[1]);
    return ends[0];
}

}  // namespace rig::os
