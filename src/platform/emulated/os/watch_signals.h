// The signals by which the host tells of events on watched files (inotify descriptors set
// to a real-time signal with F_SETSIG), where it gives no news ring (news_ring.h). When the host cannot queue a real-time signal (the
// user's pending signals at their limit, as a flood of events to a stopped program can bring
// about), it sends SIGIO instead, whose default would end the program. So every watcher
// takes SIGIO too, which tells each of them that anything may have happened.
#pragma once

#include <csignal>

namespace rig::emulated {

// Takes `signal` for `on_event`, and SIGIO for every watcher, each only while nobody else
// handles it; SIGIO calls `anything` (and every other watcher's). Each handler runs with its
// signal and SIGIO held back. False when either signal is someone else's: the caller then
// watches nothing.
bool take_watch_signals(int signal, void (*on_event)(int, siginfo_t*, void*), void (*anything)());

// The signals taken so, and the inotify descriptor `fd` set to send `signal` to this
// process for each event. False when either cannot be had.
bool signal_events(int fd, int signal, void (*on_event)(int, siginfo_t*, void*), void (*anything)());

}  // namespace rig::emulated
