// Host signals the emulated PC takes for itself (a fault it resolves, an event it waits
// for), passing on what is not its own to whoever had the signal before.
#pragma once

#include <csignal>

namespace rig::os {

// Takes `signal` for `handler`, which has it already or else gets it, what was there kept
// in `earlier`. With `earlier` null it is taken only while nobody else handles it: another
// handler (or SIG_IGN) found in its place is put back at once, and false returned.
bool take_signal(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction* earlier);

// A signal that is not ours goes where it went before: to the earlier handler, or, when
// that was the default, the default is put back, so that a fault happens again and does
// what it did before.
void pass_on(int signal, siginfo_t* info, void* context, const struct sigaction& earlier);

// Whether `signal` is pending for the calling thread itself, not only for the process
// (sigpending tells of both together; the thread's status in /proc tells them apart). True
// when the host cannot tell.
bool pending_for_thread(int signal);

}  // namespace rig::os
