/*
 * Installs a signal handler and hands on signals to the action it replaced, which take_signal
 * stores in `earlier` for pass_on to use.
 */
#include "platform/emulated/host_signals.h"

namespace rig::emulated {

bool take_signal(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction* earlier) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    // Already installed: `earlier` is left unwritten, so the action saved the first time stays.
    if ((now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == handler) return true;
    // With nowhere to save an old action, only a signal still at its default is taken.
    if (earlier == nullptr && ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL)) return false;
    struct sigaction ours {};
    ours.sa_sigaction = handler;
    ours.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
    sigemptyset(&ours.sa_mask);
    return sigaction(signal, &ours, earlier) == 0;
}

void pass_on(int signal, siginfo_t* info, void* context, const struct sigaction& earlier) {
    if ((earlier.sa_flags & SA_SIGINFO) != 0) return earlier.sa_sigaction(signal, info, context);
    if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) return earlier.sa_handler(signal);
    // A default or ignored action cannot be called, so it is reinstalled for the signal's next
    // arrival.
    sigaction(signal, &earlier, nullptr);
}

}  // namespace rig::emulated
