#include "rig/platform/emulated/dos/sharing.h"

#include <atomic>

#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/file_cache.h"
#include "rig/platform/emulated/os/descriptors.h"
#include "rig/platform/emulated/os/file_watches.h"
#include "rig/platform/emulated/os/io.h"
#include "rig/platform/emulated/os/leases.h"
#include "rig/platform/emulated/os/news_ring.h"
#include "rig/platform/emulated/os/process.h"
#include "rig/platform/emulated/os/region_locks.h"
#include "rig/platform/emulated/os/watch_signals.h"

namespace rig::emulated::dos {

namespace {

// A file read or written this often is worth the few calls that set up its watch; one
// that a program writes a line to once is not.
constexpr uint16_t ASKS_BEFORE_WATCH = 8;
// A watch that could not be had (no /proc, no right to read the file, inotify's limits, the
// signals another's), or that the host ended, is tried again after as many asks.
constexpr uint16_t ASKS_AFTER_FAILURE = 256;

}  // namespace

struct LockWatch {
    std::atomic<int> wd{-1};                 // the file's watch in this process's instance; -1: none
    std::atomic<bool> due{true};             // the host is asked at the next read or write
    std::atomic<bool> closing{false};        // heard since the last lease: the next ask tries one
    uint16_t asks_left = ASKS_BEFORE_WATCH;  // while not watched: asks until the watch is tried
    // False: no lease can tell that nobody else has the file open, so every transfer asks:
    // the host refused the lease, or the descriptor is a borrowed one, whose description
    // the processes that share it (a shell, the others of a pipeline) may lock without
    // opening anything, and whose lease might be another's.
    bool leases = true;
};

namespace {

constexpr uint8_t LOCK_NEWS = 1;  // the lock watch's listener in the news ring

constinit LockWatch watches[HANDLE_COUNT];
std::atomic<int> instance{-1};  // this process's inotify descriptor; -1: none yet
uint32_t instances_made = 0;    // names the instance's news in the ring
bool copies_heard = false;      // whether a forked copy starts afresh

// An event marks its file's watches (all of them when the queue overflowed) due, and a
// closing lets them try a lease again. A watch the host ended tells nothing more.
void note(const os::WatchEvent& event) {
    for (LockWatch& watch : watches) {
        int wd = watch.wd.load();
        if (!event.overflow && (wd < 0 || wd != event.watch)) continue;
        if (event.ended) watch.wd.compare_exchange_strong(wd, -1);
        if (event.closing || event.overflow) watch.closing.store(true);
        watch.due.store(true);
    }
}

// The instance's queue is emptied, so that the next event is queued apart and tells again
// (the host folds an event into a like one still queued, and then tells nobody).
void heard() { os::read_watch_events(instance.load(), note); }

// SIGIO: any event may have been missed.
void heard_anything() {
    heard();
    for (LockWatch& watch : watches) {
        watch.closing.store(true);
        watch.due.store(true);
    }
}

void on_event(int) { heard(); }

// Every file is watched anew after `asks`: the instance is gone.
void forget_instance(uint16_t asks) {
    const int gone = instance.exchange(-1);
    if (gone >= 0) os::close_descriptor(gone);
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
    if (os::news_ring_ready()) return os::listen_for_news(fd, LOCK_NEWS, instances_made);
    return os::signal_events(fd, os::WatchSignal::lock_watch, on_event, heard_anything);
}

bool have_instance() {
    if (instance.load() >= 0) return true;
    if (!copies_heard) copies_heard = os::call_in_forked_copies(start_afresh_in_copy);
    if (!copies_heard) return false;
    os::set_news_listener(LOCK_NEWS, on_news);
    const int fd = os::new_watch_instance();
    if (fd < 0) return false;
    instances_made = (instances_made + 1) & os::NEWS_TOKEN_MASK;
    if (!arm(fd)) {
        os::close_descriptor(fd);
        return false;
    }
    instance.store(fd);
    return true;
}

// The host gives one watch to all of an instance's watches of one file: it stays while
// another open file of the same file has it.
void drop_watch(LockWatch& watch) {
    const int wd = watch.wd.exchange(-1);
    if (wd < 0) return;
    for (const LockWatch& other : watches) {
        if (other.wd.load() == wd) return;
    }
    os::unwatch_file(instance.load(), wd);
}

// The first ask after the watch is in place tries a lease.
void start_watch(LockWatch& watch, int fd) {
    watch.asks_left = ASKS_AFTER_FAILURE;
    const int wd = have_instance() ? os::watch_file(instance.load(), fd, os::WatchFor::openings) : -1;
    if (wd < 0) return;
    watch.closing.store(true);
    watch.wd.store(wd);
}

// Whether nobody else has the file open (leases.h). The flag goes down before, so that news
// of an opening after the lease puts it up again. A lease refused for any other reason than
// another's opening would be refused every time: the watch goes.
bool alone(LockWatch& watch, int fd) {
    watch.due.store(false);
    const os::Lease lease = os::try_lease(fd);
    if (lease == os::Lease::alone) return true;
    watch.due.store(true);
    if (lease == os::Lease::refused) {
        watch.leases = false;
        drop_watch(watch);
    }
    return false;
}

int64_t position_of(const OpenFile& file) {
    uint32_t cached = 0;
    return file.cache != nullptr && cached_position(*file.cache, cached) ? int64_t{cached} : os::host_position(file.fd);
}

// A watched file that news of a closing may have left ours alone tries a lease, which
// spares the asking until somebody opens the file. Else the whole file is asked about
// first, which needs no position: nearly always nobody else holds locks on it. The lease
// is tried only on such news (every closing of a description tells, and an overflowed
// queue counts as one): while another keeps the file open it could not be granted.
uint16_t ask_the_host(const OpenFile& file, uint16_t count) {
    LockWatch& watch = *file.locks;
    if (watch.wd.load() < 0 && watch.leases && --watch.asks_left == 0) start_watch(watch, file.fd);
    if (watch.wd.load() >= 0 && watch.closing.exchange(false) && alone(watch, file.fd)) return 0;
    if (!os::held_by_another(file.fd, 0, 0)) return 0;
    const int64_t at = position_of(file);
    return at >= 0 && os::held_by_another(file.fd, at, count) ? LOCK_VIOLATION : 0;
}

}  // namespace

LockWatch* fresh_lock_watch(uint16_t open_file) {
    LockWatch& watch = watches[open_file];
    watch.wd.store(-1);
    watch.due.store(true);
    watch.closing.store(false);
    watch.asks_left = ASKS_BEFORE_WATCH;
    watch.leases = !open_files[open_file].borrowed;
    return &watch;
}

void end_lock_watch(const OpenFile& file) {
    if (file.locks != nullptr) drop_watch(*file.locks);
}

bool locks_due(const OpenFile& file) { return file.locks->due.load(); }

uint16_t region_check(const OpenFile& file, uint16_t count) {
    if (file.kind != os::HostKind::file || count == 0) return 0;
    os::take_news();
    if (!file.locks->due.load()) return 0;
    return ask_the_host(file, count);
}

}  // namespace rig::emulated::dos
