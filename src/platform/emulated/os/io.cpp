#include "rig/platform/emulated/os/io.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "rig/platform/emulated/os/signals.h"

namespace rig::os {

namespace {

void wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// The kernel's RWF_NOSIGNAL (Linux 6.18 has it; the C library's headers may not name it): a
// write to a pipe whose reader is gone fails with EPIPE and raises no SIGPIPE at all.
constexpr int WRITE_RAISING_NOTHING = 0x100;

// Until the kernel refuses that flag; then a pipe is written with SIGPIPE held.
bool pipes_raise_nothing = true;

ssize_t write_once(HostFile file, const uint8_t* from, size_t count) {
    if (file.kind == HostKind::socket) return send(file.fd, from, count, MSG_NOSIGNAL);
    if (file.kind == HostKind::pipe && pipes_raise_nothing) {
        iovec bytes{const_cast<uint8_t*>(from), count};
        return pwritev2(file.fd, &bytes, 1, -1, WRITE_RAISING_NOTHING);
    }
    return write(file.fd, from, count);
}

// How a kernel (or a seccomp filter) without the flag answers it; a write that fails so for
// another cause fails so again, and is answered, the other way.
bool refused_flag(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == EPERM; }

// Leaves errno 0 when the device took every byte.
ssize_t write_all(HostFile file, const uint8_t* from, size_t count) {
    size_t done = 0;
    errno = 0;
    while (done < count) {
        const ssize_t n = write_once(file, from + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A descriptor the host made non-blocking: wait until the device takes more, as a
        // DOS device write does. A reader that goes away ends the wait with EPIPE.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait_for(file.fd, POLLOUT);
            continue;
        }
        if (n == 0) errno = EIO;
        break;
    }
    return done > 0 || errno == 0 ? static_cast<ssize_t>(done) : -1;
}

// A write to a pipe whose reader is gone raises SIGPIPE, and a write past the file size
// limit SIGXFSZ; the default of both kills the process. The signal is blocked for this
// thread while writing and one the write raised (it failed with `raised_by`) is taken back
// before the mask is restored, so neither the process's disposition nor another thread's
// signals change: a program that links the library keeps its own handling of both. Only a
// thread that blocked the signal already can have one pending that is not the write's: one
// pending for the thread, with which the write's merged, stays; the write's is taken back
// from beside one pending for the process alone (the thread's own are taken first).
ssize_t write_all_holding(int signal, int raised_by, HostFile file, const uint8_t* from, size_t count) {
    sigset_t held;
    sigset_t previous;
    sigemptyset(&held);
    sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    const bool blocked_before = sigismember(&previous, signal) == 1;
    sigset_t pending;
    const bool pending_before = blocked_before && sigpending(&pending) == 0 && sigismember(&pending, signal) == 1 &&
                                pending_for_thread(signal);
    const ssize_t n = write_all(file, from, count);
    const int error = errno;
    if (error == raised_by && !pending_before) {
        const timespec no_wait{};
        sigtimedwait(&held, nullptr, &no_wait);
    }
    if (!blocked_before) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

ssize_t write_pipe(HostFile file, const uint8_t* from, size_t count) {
    if (pipes_raise_nothing) {
        const ssize_t n = write_all(file, from, count);
        if (n >= 0 || !refused_flag(errno)) return n;
        pipes_raise_nothing = false;
    }
    return write_all_holding(SIGPIPE, EPIPE, file, from, count);
}

}  // namespace

bool size_limited = false;

ssize_t host_read(int fd, void* into, size_t count) {
    for (;;) {
        const ssize_t n = read(fd, into, count);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        wait_for(fd, POLLIN);
    }
}

ssize_t host_write(HostFile file, const void* from, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(from);
    if (file.kind == HostKind::pipe) return write_pipe(file, bytes, count);
    if (file.kind == HostKind::file && size_limited) return write_all_holding(SIGXFSZ, EFBIG, file, bytes, count);
    return write_all(file, bytes, count);
}

void hold_sigpipe_for_pipes() { pipes_raise_nothing = false; }

void note_size_limit() {
    rlimit limit{};
    size_limited = getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY;
}

bool disk_full(HostKind kind, int error) {
    return kind == HostKind::file && (error == ENOSPC || error == EDQUOT);
}

int64_t host_position(int fd) { return lseek(fd, 0, SEEK_CUR); }

bool host_seek(int fd, int64_t position) { return lseek(fd, static_cast<off_t>(position), SEEK_SET) >= 0; }

int64_t host_size(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_size : -1;
}

int host_truncate(int fd, int64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno; }

bool is_terminal(int fd) { return isatty(fd) == 1; }

bool host_ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

bool host_kind(int fd, HostKind& kind) {
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) < 0) return false;
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode) || S_ISDIR(status.st_mode)) {
        kind = HostKind::file;
    } else if (S_ISFIFO(status.st_mode)) {
        kind = HostKind::pipe;
    } else if (S_ISSOCK(status.st_mode)) {
        kind = HostKind::socket;
    } else {
        kind = HostKind::device;
    }
    return true;
}

}  // namespace rig::os
