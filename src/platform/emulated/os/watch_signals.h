// The signals by which the host tells of events on watched files (inotify descriptors set
// to a real-time signal with F_SETSIG), where it gives no news ring (news_ring.h): SIGRTMAX-3
// for the file cache's watches, SIGRTMAX-2 for the lock watch's. When the host cannot queue
// a real-time signal (the user's pending signals at their limit, as a flood of events to a
// stopped program can bring about), it sends SIGIO instead, whose default would end the
// program. So every watcher takes SIGIO too, which tells each of them that anything may have
// happened.
#pragma once

#include <cstdint>

namespace rig::os {

enum class WatchSignal : uint8_t {
    file_cache,  // SIGRTMAX-3
    lock_watch,  // SIGRTMAX-2
};

// The watcher's signal and SIGIO taken, each only while nobody else handles it, and the
// inotify descriptor `instance` set to send the watcher's signal to this process for each
// event: `on_event` hears the instance the event came on, `anything` (and every other
// watcher's) SIGIO. Each handler runs with its signal and SIGIO held back. False when
// either signal is someone else's or the descriptor cannot be set: the caller then watches
// nothing.
bool signal_events(int instance, WatchSignal watcher, void (*on_event)(int instance), void (*anything)());

}  // namespace rig::os
