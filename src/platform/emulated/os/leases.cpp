/*
 * Probes for other openings of a file by briefly holding a write lease.
 */
#include "rig/platform/emulated/os/leases.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace rig::os {

namespace {

constexpr int LEASE_SIGNAL = SIGURG;

}  // namespace

Lease try_lease(int fd) {
    // The signal is named first, since a lease can be broken as soon as it is held.
    if (fcntl(fd, F_SETSIG, LEASE_SIGNAL) == 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 &&
        fcntl(fd, F_SETLEASE, F_UNLCK) == 0) {
        return Lease::alone;
    }
    return errno == EAGAIN ? Lease::others : Lease::refused;
}

}  // namespace rig::os
