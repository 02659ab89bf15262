#include "platform/emulated/linux/signals.h"

namespace rig::emulated {

namespace {

bool handled_by(const struct sigaction& action, void (*handler)(int, siginfo_t*, void*)) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == handler;
}

bool at_default(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

}  // namespace

// One call in the common case: ours is set and the answer tells what was there. Setting ours
// over ours changes nothing; someone else's handler, when it may not be replaced, is put back.
bool take_signal(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction* earlier) {
    struct sigaction ours {};
    ours.sa_sigaction = handler;
    ours.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
    sigemptyset(&ours.sa_mask);
    struct sigaction before {};
    if (sigaction(signal, &ours, &before) != 0) return false;
    if (handled_by(before, handler)) return true;
    if (earlier == nullptr && !at_default(before)) {
        sigaction(signal, &before, nullptr);
        return false;
    }
    if (earlier != nullptr) *earlier = before;
    return true;
}

void pass_on(int signal, siginfo_t* info, void* context, const struct sigaction& earlier) {
    if ((earlier.sa_flags & SA_SIGINFO) != 0) return earlier.sa_sigaction(signal, info, context);
    if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) return earlier.sa_handler(signal);
    sigaction(signal, &earlier, nullptr);
}

}  // namespace rig::emulated
