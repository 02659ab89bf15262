#include "rig/platform/emulated/os/watch_signals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "rig/platform/emulated/os/signals.h"

namespace rig::os {

namespace {

// The file cache and the lock watches.
constexpr int WATCHER_LIMIT = 2;
void (*watchers[WATCHER_LIMIT])() = {};
void (*event_hearers[WATCHER_LIMIT])(int) = {};

// Not SIGRTMAX-1 or SIGRTMAX: qemu-user keeps those two for itself, and no file would be
// watched under it.
int signal_of(WatchSignal watcher) {
    return watcher == WatchSignal::file_cache ? SIGRTMAX - 3 : SIGRTMAX - 2;
}

template <WatchSignal watcher>
void on_event(int, siginfo_t* info, void*) {
    if (void (*hear)(int) = event_hearers[static_cast<int>(watcher)]) hear(info->si_fd);
}

void on_sigio(int, siginfo_t*, void*) {
    for (void (*anything)() : watchers) {
        if (anything != nullptr) anything();
    }
}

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

// take_signal lets a handler be entered again while it runs (SA_NODEFER), as the fault
// handler needs. A watch signal is held back while its handler runs instead, and SIGIO
// with it: a flood of events, one queued signal each, is then taken one after another,
// where each taken inside the last would overflow the stack.
bool one_at_a_time(int signal, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction ours {};
    ours.sa_sigaction = handler;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    sigaddset(&ours.sa_mask, SIGIO);
    return sigaction(signal, &ours, nullptr) == 0;
}

// Takes `signal` for `handler`, and SIGIO for every watcher, each only while nobody else
// handles it; SIGIO calls `anything` (and every other watcher's).
bool take_watch_signals(int signal, void (*handler)(int, siginfo_t*, void*), void (*anything)()) {
    return listen(anything) && take_signal(SIGIO, on_sigio, nullptr) && take_signal(signal, handler, nullptr) &&
           one_at_a_time(SIGIO, on_sigio) && one_at_a_time(signal, handler);
}

}  // namespace

bool signal_events(int instance, WatchSignal watcher, void (*hear)(int instance), void (*anything)()) {
    event_hearers[static_cast<int>(watcher)] = hear;
    const auto handler =
        watcher == WatchSignal::file_cache ? on_event<WatchSignal::file_cache> : on_event<WatchSignal::lock_watch>;
    const int signal = signal_of(watcher);
    return take_watch_signals(signal, handler, anything) && fcntl(instance, F_SETSIG, signal) == 0 &&
           fcntl(instance, F_SETOWN, getpid()) == 0 && fcntl(instance, F_SETFL, O_ASYNC | O_NONBLOCK) == 0;
}

}  // namespace rig::os
