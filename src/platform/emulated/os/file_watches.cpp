/*
 * Wraps inotify: files join an instance by descriptor, and the events queued on it are either
 * discarded or decoded one at a time for a callback. Both readers loop until a read gives nothing
 * more, which relies on the instance being non-blocking; on a blocking one they would hang.
 */
#include "rig/platform/emulated/os/file_watches.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

#include "rig/platform/emulated/os/descriptors.h"

namespace rig::os {

namespace {

constexpr uint32_t CHANGES = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr uint32_t OPENINGS = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;

}  // namespace

int new_watch_instance() { return above_standard(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)); }

int watch_file(int instance, int fd, WatchFor what) {
    // Adding a file this instance already watches replaces its mask, so the later purpose wins.
    return inotify_add_watch(instance, descriptor_path(fd).text, what == WatchFor::changes ? CHANGES : OPENINGS);
}

void unwatch_file(int instance, int watch) { inotify_rm_watch(instance, watch); }

void drain_watch(int instance) {
    inotify_event events[16];
    while (read(instance, events, sizeof events) > 0) {
    }
}

void read_watch_events(int instance, void (*note)(const WatchEvent& event)) {
    // The read that finds the queue empty sets errno to EAGAIN.
    const int saved = errno;
    alignas(inotify_event) char events[16 * sizeof(inotify_event)];
    ssize_t got = 0;
    while ((got = read(instance, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at + ssize_t{sizeof(inotify_event)} <= got;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            note({event.wd, (event.mask & IN_CLOSE) != 0, (event.mask & IN_IGNORED) != 0,
                  (event.mask & IN_Q_OVERFLOW) != 0});
            // A header is followed by len bytes of name, so the step varies: 16 bytes when len is
            // 0, 32 when it is 16.
            at += ssize_t{sizeof event} + event.len;
        }
    }
    errno = saved;
}

}  // namespace rig::os
