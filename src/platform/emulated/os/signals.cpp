#include "rig/platform/emulated/os/signals.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace rig::os {

namespace {

// Named, so that they stay host data (see descriptors.cpp).
constexpr char THREAD_STATUS[] = "/proc/thread-self/status";
constexpr char THREAD_PENDING[] = "\nSigPnd:";  // the thread's own pending signals, in hex

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads the status a piece at a time (a long list of groups comes before the line) until
// the line's mask is read; false when there is none.
bool thread_pending_mask(int fd, uint64_t& mask) {
    char piece[512];
    size_t matched = 0;  // of THREAD_PENDING
    int digits = 0;
    mask = 0;
    for (;;) {
        const ssize_t n = read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return digits > 0;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = piece[i];
            if (THREAD_PENDING[matched] != '\0') {
                matched = c == THREAD_PENDING[matched] ? matched + 1 : c == '\n' ? 1 : 0;
            } else if (const int d = hex_digit(c); d >= 0) {
                mask = mask << 4 | static_cast<uint64_t>(d);
                ++digits;
            } else if (digits > 0) {
                return true;
            }
        }
    }
}

bool handled_by(const struct sigaction& action, void (*handler)(int, siginfo_t*, void*)) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == handler;
}

bool at_default(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

}  // namespace

// One call in the common case: ours is set and the answer tells what was there. Setting ours
// over ours changes nothing; someone else's handler, when it may not be replaced, is put back.
bool take_signal(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction* earlier) {
    struct sigaction ours {};
    ours.sa_sigaction = handler;
    ours.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
    sigemptyset(&ours.sa_mask);
    struct sigaction before {};
    if (sigaction(signal, &ours, &before) != 0) return false;
    if (handled_by(before, handler)) return true;
    if (earlier == nullptr && !at_default(before)) {
        sigaction(signal, &before, nullptr);
        return false;
    }
    if (earlier != nullptr) *earlier = before;
    return true;
}

bool pending_for_thread(int signal) {
    const int saved = errno;
    const int fd = open(THREAD_STATUS, O_RDONLY | O_CLOEXEC);
    uint64_t mask = 0;
    const bool known = fd >= 0 && thread_pending_mask(fd, mask);
    if (fd >= 0) close(fd);
    errno = saved;
    return !known || signal < 1 || signal > 64 || ((mask >> (signal - 1)) & 1) != 0;
}

void pass_on(int signal, siginfo_t* info, void* context, const struct sigaction& earlier) {
    if ((earlier.sa_flags & SA_SIGINFO) != 0) return earlier.sa_sigaction(signal, info, context);
    if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) return earlier.sa_handler(signal);
    sigaction(signal, &earlier, nullptr);
}

}  // namespace rig::os
