/*
 * Routes a descriptor's events to a handler for its own signal, with SIGIO as the shared fallback
 * that runs the callbacks in one table.
 */
#include "platform/emulated/dos/watch_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/emulated/linux/signals.h"

namespace rig::emulated::dos {

namespace {

// The file cache and the lock watches.
constexpr int WATCHER_LIMIT = 2;
void (*watchers[WATCHER_LIMIT])() = {};

void on_sigio(int, siginfo_t*, void*) {
    for (void (*anything)() : watchers) {
        if (anything != nullptr) anything();
    }
}

// A callback already listed keeps its slot, so arming again takes no second one; a third distinct
// callback gets false.
bool listen(void (*anything)()) {
    for (void (*&slot)() : watchers) {
        if (slot == anything) return true;
        if (slot == nullptr) {
            slot = anything;
            return true;
        }
    }
    return false;
}

}  // namespace

bool take_watch_signals(int signal, void (*on_event)(int, siginfo_t*, void*), void (*anything)()) {
    // Listed first, so that a SIGIO arriving once its handler is in finds the callback.
    return listen(anything) && take_signal(SIGIO, on_sigio, nullptr) && take_signal(signal, on_event, nullptr);
}

bool signal_events(int fd, int signal, void (*on_event)(int, siginfo_t*, void*), void (*anything)()) {
    // O_ASYNC comes last, once signal and owner are set; F_SETFL replaces the status flags, so
    // O_NONBLOCK is repeated to keep draining reads from blocking.
    return take_watch_signals(signal, on_event, anything) && fcntl(fd, F_SETSIG, signal) == 0 &&
           fcntl(fd, F_SETOWN, getpid()) == 0 && fcntl(fd, F_SETFL, O_ASYNC | O_NONBLOCK) == 0;
}

}  // namespace rig::emulated::dos
