// How the host tells this process of events on descriptors it watches (the inotify
// descriptors of the file cache and the lock watch) without a signal handler: one io_uring
// per process, in which each watched descriptor has a multishot poll. A completion names
// its watcher; the transfer paths take the news before they trust a flag, and when nothing
// came that is one load of the completion tail against our head.
// Where the host gives no such ring (no io_uring, refused by a seccomp filter or by the
// host's settings, no multishot poll), the watchers go back to their signals.
#pragma once

#include <cstdint>

namespace rig::os {

// A watcher hears of a token it listens for: true when the token is still its own (a poll
// that ended is then armed again), false for a token it no longer has. With `lost` the
// token's poll ended and could not be armed again: nothing more comes for it.
using NewsListener = bool (*)(uint32_t token, bool lost);

// Tokens have 24 bits.
inline constexpr uint32_t NEWS_TOKEN_MASK = 0xFFFFFF;

// Whether the ring serves this process: it is set up at the first ask (in a forked copy,
// a ring of its own), after which false stays false.
bool news_ring_ready();

// Polls `fd` for input in the ring, its completions going to `listener` (0 or 1) with
// `token`. False when it could not be armed.
bool listen_for_news(int fd, uint8_t listener, uint32_t token);

// Ends the poll of `fd` for `token`, before the descriptor is closed.
void stop_news(int fd, uint8_t listener, uint32_t token);

// Sets `listener` (0 or 1), once.
void set_news_listener(uint8_t listener, NewsListener hear);

// For the tests: this process never uses a ring, so the signals tell it all.
void refuse_news_ring();

struct NewsTail {
    const uint32_t* tail;  // the completion queue's tail, written by the host
    uint32_t head;         // the completions taken so far
};
extern NewsTail news_tail;

void take_news_now();

// Whether news came that nobody took yet. Without a ring the tail is our own word, equal
// to the head.
inline bool news_waiting() { return __atomic_load_n(news_tail.tail, __ATOMIC_ACQUIRE) != news_tail.head; }

// Gives each watcher what came since the last call.
inline void take_news() {
    if (news_waiting()) [[unlikely]] take_news_now();
}

}  // namespace rig::os
