// Watches of files for events by other processes (inotify): an instance is a descriptor that
// becomes ready, and tells by the news ring or a signal, when an event comes on any file it
// watches.
#pragma once

#include <cstdint>

namespace rig::os {

enum class WatchFor : uint8_t {
    changes,   // the file written, cut, its attributes changed, or closed after writing
    openings,  // any opening of the file, and any closing
};

// A new instance, numbered 3 or above, close-on-exec and non-blocking; -1 when the host
// gives none.
int new_watch_instance();

// Watches the file open as `fd` in `instance`; the watch's number, or -1. The host gives one
// watch to all of an instance's watches of one file.
int watch_file(int instance, int fd, WatchFor what);

void unwatch_file(int instance, int watch);

// Reads the events queued and drops them, so that the instance is not ready until the next.
void drain_watch(int instance);

// What an event tells.
struct WatchEvent {
    int watch;      // the watch it came on
    bool closing;   // the file was closed by someone
    bool ended;     // the host ended the watch (the file is gone, or the watch removed)
    bool overflow;  // the queue overflowed: events were lost, of any watch
};

// Reads the events queued, each handed to `note` as it is read; errno is left as it was.
void read_watch_events(int instance, void (*note)(const WatchEvent& event));

}  // namespace rig::os
