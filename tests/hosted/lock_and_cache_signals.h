// What a program may do with real-time signals once DOS has cached or watched its files:
// take them for handlers of its own (async I/O, libraries that use them), or hold them back
// in its thread. Neither may keep the news of others' writes, cuts and locks from DOS.
#pragma once

#include <csignal>
#include <string>

#include "host_features.h"
#include "rig/platform/emulated/os/news_ring.h"

namespace rig::test {

enum class ProgramSignals { own_handlers, held_back };

inline std::string program_signals_name(ProgramSignals use) {
    return use == ProgramSignals::own_handlers ? "own_handlers" : "held_back";
}

// The program's use of every real-time signal while the object lives.
class ProgramTakesSignals {
public:
    explicit ProgramTakesSignals(ProgramSignals use) : use_(use) {
        sigset_t realtime;
        sigemptyset(&realtime);
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&realtime, s);
        if (use_ == ProgramSignals::held_back) {
            pthread_sigmask(SIG_BLOCK, &realtime, &mask_before_);
            return;
        }
        struct sigaction own {};
        own.sa_handler = [](int) {};
        sigemptyset(&own.sa_mask);
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &own, &before_[s - SIGRTMIN]);
    }
    ~ProgramTakesSignals() {
        if (use_ == ProgramSignals::held_back) {
            pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
            return;
        }
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &before_[s - SIGRTMIN], nullptr);
    }
    ProgramTakesSignals(const ProgramTakesSignals&) = delete;
    ProgramTakesSignals& operator=(const ProgramTakesSignals&) = delete;

private:
    ProgramSignals use_;
    sigset_t mask_before_{};
    struct sigaction before_[64] {};
};

// Only the ring hears past a program that took the signals; where the news comes by
// signals, such a program misses it, as it always did. Whether this run's news must come
// by the ring is asked of the host, not of DOS: the host has one and the run did not
// refuse it. DOS must then have taken it (os::news_ring_ready()).
inline bool news_by_ring_here() { return !run_refuses_news_ring() && host_has_news_ring(); }

}  // namespace rig::test
