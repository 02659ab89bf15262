#include "platform/emulated/dos/sharing.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/emulated/dos/dos.h"
#include "platform/emulated/dos/file_cache.h"
#include "platform/emulated/dos/watch_signals.h"
#include "platform/emulated/linux/descriptors.h"
#include "platform/emulated/linux/news_ring.h"

namespace rig::emulated::dos {

namespace {

// A file read or written this often is worth the few calls that set up its watch; one
// that a program writes a line to once is not.
constexpr uint16_t ASKS_BEFORE_WATCH = 8;
// A watch that could not be had (no /proc, no right to read the file, inotify's limits, the
// signals another's) is tried again after as many asks.
constexpr uint16_t ASKS_AFTER_FAILURE = 256;

}  // namespace

struct LockWatch {
    std::atomic<int> wd{-1};                 // the file's watch in this process's instance; -1: none
    std::atomic<bool> due{true};             // the host is asked at the next read or write
    uint16_t asks_left = ASKS_BEFORE_WATCH;  // while not watched: asks until the watch is tried
};

namespace {

constexpr uint8_t LOCK_NEWS = 1;  // the lock watch's listener in the news ring

constinit LockWatch watches[HANDLE_COUNT];
std::atomic<int> instance{-1};  // this process's inotify descriptor; -1: none yet
uint32_t instances_made = 0;    // names the instance's news in the ring
bool copies_heard = false;      // whether a forked copy starts afresh

int lock_signal() { return SIGRTMAX - 2; }

// The instance's queue is emptied, so that the next event is queued apart and signals again
// (the host folds an event into a like one still queued, and then signals nothing), and
// every file asks once more: an opening of one file costs the others one ask.
void heard() {
    const int saved = errno;
    inotify_event events[16];
    while (read(instance.load(), events, sizeof events) > 0) {
    }
    for (LockWatch& watch : watches) watch.due.store(true);
    errno = saved;
}

void on_event(int, siginfo_t*, void*) { heard(); }

// Every file is watched anew after `asks`: the instance is gone.
void forget_instance(uint16_t asks) {
    const int gone = instance.exchange(-1);
    if (gone >= 0) close(gone);
    for (LockWatch& watch : watches) {
        watch.wd.store(-1);
        watch.due.store(true);
        watch.asks_left = asks;
    }
}

// A forked copy shares the instance, whose news goes to the parent: it makes its own.
void start_afresh_in_copy() { forget_instance(ASKS_BEFORE_WATCH); }

// The ring's news of the instance. One whose poll could not be armed again tells nothing
// more, so it is given up, and the watches are tried again as after a failure.
bool on_news(uint32_t token, bool lost) {
    if (instance.load() < 0 || token != instances_made) return false;
    heard();
    if (lost) forget_instance(ASKS_AFTER_FAILURE);
    return true;
}

// The instance's news by the ring where the host has one, else by the signal.
bool arm(int fd) {
    if (news_ring_ready()) return listen_for_news(fd, LOCK_NEWS, instances_made);
    return signal_events(fd, lock_signal(), on_event, heard);
}

bool have_instance() {
    if (instance.load() >= 0) return true;
    if (!copies_heard) copies_heard = pthread_atfork(nullptr, nullptr, start_afresh_in_copy) == 0;
    if (!copies_heard) return false;
    set_news_listener(LOCK_NEWS, on_news);
    const int fd = above_standard(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (fd < 0) return false;
    instances_made = (instances_made + 1) & NEWS_TOKEN_MASK;
    if (!arm(fd)) {
        close(fd);
        return false;
    }
    instance.store(fd);
    return true;
}

void start_watch(LockWatch& watch, int fd) {
    const int wd = have_instance() ? inotify_add_watch(instance.load(), descriptor_path(fd).text, IN_OPEN) : -1;
    if (wd < 0) {
        watch.asks_left = ASKS_AFTER_FAILURE;
        return;
    }
    watch.wd.store(wd);
}

// Another open file description holds a lock on some of the bytes (a length of 0: up to
// the end of any file). Where the host has no open file description locks (before Linux
// 3.15, or refused by a filter), the classic query sees every other process's locks, of
// either kind; where it cannot tell either, nobody can say the bytes are free.
bool held_by_another(int fd, off_t start, off_t length) {
    struct flock host {};
    host.l_type = F_WRLCK;
    host.l_whence = SEEK_SET;
    host.l_start = start;
    host.l_len = length;
    const struct flock asked = host;
    if (fcntl(fd, F_OFD_GETLK, &host) == 0) return host.l_type != F_UNLCK;
    host = asked;
    return fcntl(fd, F_GETLK, &host) != 0 || host.l_type != F_UNLCK;
}

off_t position_of(const OpenFile& file) {
    uint32_t cached = 0;
    return file.cache != nullptr && cached_position(*file.cache, cached) ? off_t{cached} : lseek(file.fd, 0, SEEK_CUR);
}

// The whole file is asked about first, which needs no position: nearly always nobody else
// holds locks on it, and a watched file's reads and writes then ask nothing more until a
// signal comes. The flag goes down before the asking, so that a lock taken after the
// answer puts it up again.
uint16_t ask_the_host(const OpenFile& file, uint16_t count) {
    LockWatch& watch = *file.locks;
    if (watch.wd.load() < 0 && --watch.asks_left == 0) start_watch(watch, file.fd);
    if (watch.wd.load() >= 0) watch.due.store(false);
    if (!held_by_another(file.fd, 0, 0)) return 0;
    watch.due.store(true);
    const off_t at = position_of(file);
    return at >= 0 && held_by_another(file.fd, at, count) ? LOCK_VIOLATION : 0;
}

}  // namespace

LockWatch* fresh_lock_watch(uint16_t open_file) {
    LockWatch& watch = watches[open_file];
    watch.wd.store(-1);
    watch.due.store(true);
    watch.asks_left = ASKS_BEFORE_WATCH;
    return &watch;
}

// The host gives one watch to all of an instance's watches of one file: it stays while
// another open file of the same file has it.
void end_lock_watch(const OpenFile& file) {
    if (file.locks == nullptr) return;
    const int wd = file.locks->wd.exchange(-1);
    if (wd < 0) return;
    for (const LockWatch& other : watches) {
        if (other.wd.load() == wd) return;
    }
    inotify_rm_watch(instance.load(), wd);
}

bool locks_due(const OpenFile& file) { return file.locks->due.load(); }

uint16_t region_check(const OpenFile& file, uint16_t count) {
    if (file.kind != HostKind::file || count == 0) return 0;
    take_news();
    if (!file.locks->due.load()) return 0;
    return ask_the_host(file, count);
}

// An opening of the file is the one event that every watcher hears, whoever they are. It
// goes through this process's own descriptor, for reading if it may, else for writing;
// without waiting for a lease that another holds to be broken.
bool tell_watchers(const OpenFile& file) {
    const DescriptorPath path = descriptor_path(file.fd);
    for (const int access : {O_RDONLY, O_WRONLY}) {
        const int fd = open(path.text, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) return close(fd) == 0 || errno == EINTR;
    }
    return false;
}

}  // namespace rig::emulated::dos
