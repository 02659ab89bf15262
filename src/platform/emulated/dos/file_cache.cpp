#include "rig/platform/emulated/dos/file_cache.h"

#include <atomic>

#include "rig/platform/emulated/os/descriptors.h"
#include "rig/platform/emulated/os/file_watches.h"
#include "rig/platform/emulated/os/io.h"
#include "rig/platform/emulated/os/mapped_copy.h"
#include "rig/platform/emulated/os/mappings.h"
#include "rig/platform/emulated/os/news_ring.h"
#include "rig/platform/emulated/os/process.h"
#include "rig/platform/emulated/os/watch_signals.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::emulated::dos {

// Every member has its initial value: GCC 12 lays a constinit array of a type with some
// members left uninitialised down as all zero, a watch of 0 among them.
struct FileCache {
    int fd = -1;
    int watch = -1;                 // an inotify descriptor watching the file, or -1: not mapped
    int wd = -1;                    // the file's watch in it
    const uint8_t* bytes = nullptr; // the mapping, of `mapped` bytes (none for an empty file)
    uint32_t mapped = 0;
    uint32_t size = 0;              // the file's size when last asked
    uint32_t position = 0;          // while mapped, the file's position (the host's is behind)
    uint16_t retry_in = 0;          // host reads until the next try to map
    uint32_t token = 0;             // names the watch's news: the slot, and how many watches it had
    bool armed = false;             // the watch's news comes (the ring's poll, or the signal, is set)
    std::atomic<bool> stale{false}; // the file was written since its size was last asked
};

namespace {

// Host reads between tries to map a file that could not be.
constexpr uint16_t RETRY_AFTER = 256;
constexpr uint8_t CACHE_NEWS = 0;  // the file cache's listener in the news ring
constexpr uint32_t SLOT_BITS = 5;  // of a token
static_assert(HANDLE_COUNT <= 1U << SLOT_BITS);

constinit FileCache caches[HANDLE_COUNT];
uint32_t watches_made = 0;

// Inotify descriptors that watch nothing now, kept for the next file mapped: closing one
// makes the host wait until nobody may still read its watches (a grace period of RCU),
// which costs a close many times what the rest of an open and close does, and far more on
// a busy host. Each descriptor is a mapped file's or spare, so there are never more than
// the caches.
constinit int spare_watches[HANDLE_COUNT] = {};
uint8_t spares = 0;

// An event on the watch `instance`, told by its signal (watch_signals.h); if the program has
// a handler of its own for that signal, it is left alone and no file is mapped.
void on_event(int instance) {
    for (FileCache& cache : caches) {
        if (cache.watch >= 0 && cache.watch == instance) cache.stale.store(true);
    }
}

// An event whose file the host could not tell.
void all_stale() {
    for (FileCache& cache : caches) cache.stale.store(true);
}

// The ring's news of a watch: the file was written to or cut. A token of a watch given up
// since is nobody's.
bool on_news(uint32_t token, bool lost) {
    FileCache& cache = caches[token & ((1U << SLOT_BITS) - 1)];
    if (cache.watch < 0 || cache.token != token) return false;
    cache.stale.store(true);
    if (lost) cache.armed = false;
    return true;
}

// Sets the watch's news going: by the ring where the host has one, else by the signal.
bool arm(FileCache& cache) {
    cache.token = (static_cast<uint32_t>(&cache - caches) | (++watches_made << SLOT_BITS)) & os::NEWS_TOKEN_MASK;
    if (os::news_ring_ready()) return os::listen_for_news(cache.watch, CACHE_NEWS, cache.token);
    return os::signal_events(cache.watch, os::WatchSignal::file_cache, on_event, all_stale);
}

// An inotify descriptor, a spare one if there is one, watching the cache's file; false
// when the host gives none. What a spare heard of its last file is dropped.
bool watch_file(FileCache& cache) {
    const int watch = spares > 0 ? spare_watches[--spares] : os::new_watch_instance();
    if (watch < 0) return false;
    os::drain_watch(watch);
    const int wd = os::watch_file(watch, cache.fd, os::WatchFor::changes);
    if (wd < 0) {
        spare_watches[spares++] = watch;
        return false;
    }
    cache.watch = watch;
    cache.wd = wd;
    cache.armed = false;
    return true;
}

// The watch given up, its news first; the descriptor is kept as a spare.
void unwatch(FileCache& cache) {
    if (cache.armed) os::stop_news(cache.watch, CACHE_NEWS, cache.token);
    os::unwatch_file(cache.watch, cache.wd);
    spare_watches[spares++] = cache.watch;
    cache.watch = -1;
    cache.wd = -1;
    cache.armed = false;
}

void watch_afresh_in_copy();

// The news of watches needs no handler of ours where the host has the ring; a cut under a
// copy always does (SIGBUS, mapped_copy.h).
bool handlers_ours() {
    static bool taken = false;
    if (!taken) {
        os::set_news_listener(CACHE_NEWS, on_news);
        taken = os::call_in_forked_copies(watch_afresh_in_copy) && os::guard_mapped_copies();
    }
    return taken;
}

// Asks the host for the size and maps the file anew when it changed. The flag is cleared
// and the events read before asking, so a write after the answer marks it stale again.
bool refresh(FileCache& cache) {
    if (!cache.armed) cache.armed = arm(cache);
    if (!cache.armed) return false;
    cache.stale.store(false);
    os::drain_watch(cache.watch);
    const int64_t host_bytes = os::host_size(cache.fd);
    if (host_bytes < 0 || host_bytes >= (int64_t{1} << 32)) return false;
    const auto size = static_cast<uint32_t>(host_bytes);
    if (size > cache.mapped) {
        if (cache.bytes != nullptr) os::unmap_file(cache.bytes, cache.mapped);
        cache.bytes = os::map_file(cache.fd, size);
        cache.mapped = cache.bytes == nullptr ? 0 : size;
        if (cache.bytes == nullptr) return false;
    }
    cache.size = size;
    return true;
}

void unmap(FileCache& cache) {
    os::host_seek(cache.fd, cache.position);
    if (cache.bytes != nullptr) os::unmap_file(cache.bytes, cache.mapped);
    if (cache.watch >= 0) unwatch(cache);
    cache.bytes = nullptr;
    cache.mapped = 0;
    cache.retry_in = RETRY_AFTER;
}

// A forked copy shares each watch and spare with the parent, whose news it is: it drops
// them (the parent's stay open, so the host does not wait), watches anew, and asks the size
// again before the mapping serves.
void watch_afresh_in_copy() {
    while (spares > 0) os::close_descriptor(spare_watches[--spares]);
    for (FileCache& cache : caches) {
        if (cache.watch < 0) continue;
        os::close_descriptor(cache.watch);
        cache.watch = -1;
        cache.armed = false;
        cache.stale.store(true);
        if (!watch_file(cache)) unmap(cache);
    }
}

bool try_to_map(FileCache& cache) {
    cache.retry_in = RETRY_AFTER;
    const int64_t at = os::host_position(cache.fd);
    if (at < 0 || at >= (int64_t{1} << 32) || !handlers_ours()) return false;
    if (!watch_file(cache)) return false;
    cache.position = static_cast<uint32_t>(at);
    if (!refresh(cache)) {
        unmap(cache);
        return false;
    }
    return true;
}

// Whether the mapping may serve now that something changed: a file not mapped is tried
// again now and then, and a file written to has its size asked again.
bool serving_after_change(FileCache& cache) {
    if (cache.watch < 0) return --cache.retry_in == 0 && try_to_map(cache);
    if (refresh(cache)) return true;
    unmap(cache);
    return false;
}

// True when the mapping may serve now.
bool serving(FileCache& cache) {
    os::take_news();
    return fresh(cache) || serving_after_change(cache);
}

// One copy per run of host memory from `linear`; false when the file was cut under one.
bool copy_in_runs(uint32_t linear, const uint8_t* from, uint32_t count) {
    return for_each_run(linear, count, [from](uint8_t* bytes, uint32_t done, uint32_t run) {
        return os::copy_mapped(bytes, from + done, run);
    });
}

// A copy in more than one piece: its bytes run past the end of the segment and go on at its
// offset 0, or cross an end of the window. Not inlined: every cached read would otherwise
// set up its frame.
[[gnu::noinline]] bool copy_in_pieces(FarPtr into, const uint8_t* from, uint32_t count) {
    if (into.offset + count <= SEGMENT_SIZE) return copy_in_runs(into.linear(), from, count);
    const uint32_t first = SEGMENT_SIZE - into.offset;
    return copy_in_runs(into.linear(), from, first) &&
           copy_in_runs(make_far(into.segment, 0).linear(), from + first, count - first);
}

// Copies from the mapping into the segment; false when the file was cut under the copy.
bool guarded_copy(FarPtr into, const uint8_t* from, uint32_t count) {
    if (uint8_t* to = contiguous(into, count)) return os::copy_mapped(to, from, count);
    return copy_in_pieces(into, from, count);
}

int32_t cut_under_copy(FileCache& cache) {
    unmap(cache);
    return -1;
}

}  // namespace

FileCache* fresh_cache(uint16_t open_file, int fd) {
    FileCache& cache = caches[open_file];
    cache.fd = fd;
    cache.watch = -1;
    cache.armed = false;
    cache.bytes = nullptr;
    cache.mapped = 0;
    cache.retry_in = 1;  // the first read tries
    cache.stale.store(false);
    return &cache;
}

bool cached_position(const FileCache& cache, uint32_t& position) {
    if (cache.watch < 0) return false;
    position = cache.position;
    return true;
}

bool fresh(const FileCache& cache) { return cache.watch >= 0 && !cache.stale.load(); }

int32_t read_fresh(FileCache& cache, FarPtr into, uint16_t count) {
    const uint32_t left = cache.position < cache.size ? cache.size - cache.position : 0;
    const uint32_t n = count < left ? count : left;
    if (!guarded_copy(into, cache.bytes + cache.position, n)) return cut_under_copy(cache);
    cache.position += n;
    return static_cast<int32_t>(n);
}

uint32_t seek_fresh(FileCache& cache, uint8_t mode, uint32_t offset) {
    const uint32_t base = mode == 0 ? 0 : mode == 1 ? cache.position : cache.size;
    cache.position = base + offset;
    return cache.position;
}

bool cached_read(FileCache& cache, FarPtr into, uint16_t count, uint16_t& got) {
    if (!serving(cache)) return false;
    const int32_t n = read_fresh(cache, into, count);
    got = static_cast<uint16_t>(n);
    return n >= 0;
}

bool cached_seek(FileCache& cache, uint8_t mode, uint32_t offset, uint32_t& position) {
    if (cache.watch < 0 || !serving(cache)) return false;
    position = seek_fresh(cache, mode, offset);
    return true;
}

void drop_cache(FileCache& cache) {
    if (cache.watch >= 0) unmap(cache);
}

}  // namespace rig::emulated::dos
