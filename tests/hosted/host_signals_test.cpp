// Taking a host signal for the emulated PC: what was there before decides whether it is
// taken, what the caller keeps of it, and what stays in place when it is not taken. And the
// signal a write raises, held and taken back: the program's own signals stay its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "case_names.h"
#include "emulated_calls.h"
#include "machine.h"
#include "rig/platform/emulated/os/io.h"
#include "rig/platform/emulated/os/signals.h"

namespace rig::test {
namespace {

void ours(int, siginfo_t*, void*) {}
void theirs_plain(int) {}
void theirs_with_info(int, siginfo_t*, void*) {}

enum class Before { at_default, ignored, theirs_plain, theirs_with_info, ours };

struct TakeCase {
    const char* name;
    Before before;
    bool keep_earlier;  // else `earlier` is null: taken only from the default
    bool taken;         // what take_signal answers
    bool ours_after;    // else what was there stays, flags and mask as they were
};

constexpr TakeCase take_cases[] = {
    {"default_taken", Before::at_default, false, true, true},
    {"ignored_left_alone", Before::ignored, false, false, false},
    {"plain_handler_left_alone", Before::theirs_plain, false, false, false},
    {"siginfo_handler_left_alone", Before::theirs_with_info, false, false, false},
    {"ours_already", Before::ours, false, true, true},
    {"default_taken_and_kept", Before::at_default, true, true, true},
    {"handler_taken_and_kept", Before::theirs_with_info, true, true, true},
    {"ignored_taken_and_kept", Before::ignored, true, true, true},
    {"ours_already_keeps_the_earlier", Before::ours, true, true, true},
};

constexpr int SIGNAL = SIGUSR2;
constexpr int FLAGS = SA_SIGINFO | SA_RESTART | SA_NODEFER;  // the C library adds one of its own

struct sigaction action_for(Before before) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGUSR1);  // a mask of theirs, to see it put back whole
    action.sa_flags = SA_RESTART;
    switch (before) {
        case Before::at_default: action.sa_handler = SIG_DFL; break;
        case Before::ignored: action.sa_handler = SIG_IGN; break;
        case Before::theirs_plain: action.sa_handler = theirs_plain; break;
        case Before::theirs_with_info:
            action.sa_sigaction = theirs_with_info;
            action.sa_flags |= SA_SIGINFO;
            break;
        case Before::ours: break;
    }
    return action;
}

class TakeSignal : public testing::TestWithParam<TakeCase> {};

TEST_P(TakeSignal, TakesOnlyWhatItMay) {
    const TakeCase& c = GetParam();
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGNAL, nullptr, &saved), 0);
    const struct sigaction before = action_for(c.before);
    if (c.before == Before::ours) {
        ASSERT_TRUE(os::take_signal(SIGNAL, ours, nullptr));
    } else {
        ASSERT_EQ(sigaction(SIGNAL, &before, nullptr), 0);
    }
    // Already ours: the earlier kept from the first taking must not become ours.
    struct sigaction earlier = action_for(Before::theirs_plain);
    EXPECT_EQ(os::take_signal(SIGNAL, ours, c.keep_earlier ? &earlier : nullptr), c.taken);
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGNAL, nullptr, &now), 0);
    if (c.ours_after) {
        EXPECT_TRUE((now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == ours);
    } else {
        EXPECT_EQ(now.sa_flags & FLAGS, before.sa_flags);
        EXPECT_EQ(now.sa_handler, before.sa_handler);
        EXPECT_EQ(sigismember(&now.sa_mask, SIGUSR1), 1);
    }
    if (c.keep_earlier) {
        const struct sigaction expected = c.before == Before::ours ? action_for(Before::theirs_plain) : before;
        EXPECT_EQ(earlier.sa_handler, expected.sa_handler);
        EXPECT_EQ(earlier.sa_flags & FLAGS, expected.sa_flags);
    }
    sigaction(SIGNAL, &saved, nullptr);
}

INSTANTIATE_TEST_SUITE_P(HostSignals, TakeSignal, testing::ValuesIn(take_cases), RowName{});

// A write to a pipe whose reader has gone, with SIGPIPE held (as on a kernel that cannot
// write to a pipe raising nothing): it is the write fault DOS answers, the SIGPIPE it raised
// is taken back and that alone. A signal of the program's own, pending before the write or
// arriving while it waits for the pipe, stays pending for it, as many times as it was
// queued, a SIGPIPE of its own too (for the thread, the write's merges with it; for the
// process, the write's is a second one, which must not stay); the signal mask is the
// program's again, exactly.
enum class Own { usr1, realtime, sigpipe };

enum class Sent {
    to_the_thread,     // before the write
    to_the_process,    // before the write
    while_it_waits,    // to the thread, while the write waits on a full pipe; then the reader goes
};

struct HeldPipeCase {
    const char* name;
    Own own;
    Sent sent;
    int times;          // queued so often
    bool pipe_blocked;  // the program blocks SIGPIPE itself (at its default but for Own::sigpipe)
};

constexpr HeldPipeCase held_pipe_cases[] = {
    {"usr1_pending_before", Own::usr1, Sent::to_the_thread, 1, false},
    {"usr1_pending_before_sigpipe_blocked", Own::usr1, Sent::to_the_thread, 1, true},
    {"usr1_arriving_meanwhile", Own::usr1, Sent::while_it_waits, 1, false},
    {"usr1_arriving_meanwhile_sigpipe_blocked", Own::usr1, Sent::while_it_waits, 1, true},
    {"realtime_queued_twice", Own::realtime, Sent::to_the_thread, 2, false},
    {"sigpipe_pending_for_the_thread", Own::sigpipe, Sent::to_the_thread, 1, true},
    {"sigpipe_pending_for_the_process", Own::sigpipe, Sent::to_the_process, 1, true},
};

volatile sig_atomic_t own_run = 0;

void count_own(int) { own_run = own_run + 1; }

int own_signal(Own own) {
    switch (own) {
        case Own::usr1: return SIGUSR1;
        case Own::realtime: return SIGRTMIN + 3;
        case Own::sigpipe: return SIGPIPE;
    }
    return 0;
}

bool same_masks(const sigset_t& a, const sigset_t& b) {
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&a, s) != sigismember(&b, s)) return false;
    }
    return true;
}

// Fills the pipe so that the next write waits for its reader.
bool fill(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    char bytes[4096] = {};
    while (write(fd, bytes, sizeof bytes) > 0) {
    }
    const bool full = errno == EAGAIN;
    return fcntl(fd, F_SETFL, flags) == 0 && full;
}

// Whether the thread is in write(2) on `fd` now, waiting (its /proc syscall line).
bool waiting_in_write(pid_t thread, int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(thread));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return false;
    long call = -1;
    unsigned long first = 0;
    const bool read = std::fscanf(file, "%ld %lx", &call, &first) == 2;
    std::fclose(file);
    return read && call == 1 && first == static_cast<unsigned long>(fd);
}

void write_with_sigpipe_held(const HeldPipeCase& c) {
    using namespace std::chrono_literals;
    os::hold_sigpipe_for_pipes();
    std::signal(SIGPIPE, SIG_DFL);
    const int own = own_signal(c.own);
    struct sigaction counting {};
    counting.sa_handler = count_own;
    sigaction(own, &counting, nullptr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, own);
    if (c.pipe_blocked) sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    sigset_t mask_before;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
    int ends[2];
    if (pipe(ends) != 0) exit_child(10);
    emulated::MachineConfig config;
    config.standard_fds[1] = ends[1];
    TestMachine machine(config);
    std::thread reader;
    std::atomic<bool> seen_waiting{false};
    if (c.sent == Sent::while_it_waits) {
        if (!fill(ends[1])) exit_child(11);
        const pthread_t writer = pthread_self();
        const pid_t writer_id = gettid();
        // The writer's names by value: they end with this block, before the reader does.
        reader = std::thread([&, writer, writer_id] {
            for (int tries = 0; tries < 5000 && !seen_waiting; ++tries) {
                seen_waiting = waiting_in_write(writer_id, ends[1]);
                if (!seen_waiting) std::this_thread::sleep_for(1ms);
            }
            pthread_kill(writer, own);
            close(ends[0]);
        });
    } else {
        close(ends[0]);
        for (int n = 0; n < c.times; ++n) {
            if (c.sent == Sent::to_the_process) kill(getpid(), own);
            if (c.sent == Sent::to_the_thread) pthread_sigqueue(pthread_self(), own, sigval{});
        }
    }
    const Reply broken = dos_write_bytes(1, "line");
    if (reader.joinable()) reader.join();
    if (c.sent == Sent::while_it_waits && !seen_waiting) exit_child(19);
    if (!broken.carry || broken.ax() != 29) exit_child(12);
    sigset_t mask_after;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
    if (!same_masks(mask_before, mask_after)) exit_child(13);
    sigset_t pending;
    sigpending(&pending);
    if (c.own != Own::sigpipe && sigismember(&pending, SIGPIPE) != 0) exit_child(14);
    if (own_run != 0) exit_child(15);
    // The program's own signal is there for it, each one queued, and nothing more.
    sigset_t only_own;
    sigemptyset(&only_own);
    sigaddset(&only_own, own);
    const timespec no_wait{};
    for (int n = 0; n < c.times; ++n) {
        if (sigtimedwait(&only_own, nullptr, &no_wait) != own) exit_child(16 + n);
    }
    if (sigtimedwait(&only_own, nullptr, &no_wait) != -1) exit_child(18);
    exit_child(0);
}

class HeldSigpipe : public testing::TestWithParam<HeldPipeCase> {};

TEST_P(HeldSigpipe, TakesBackItsOwnSignalAlone) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) write_with_sigpipe_held(GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

INSTANTIATE_TEST_SUITE_P(HostSignals, HeldSigpipe, testing::ValuesIn(held_pipe_cases), RowName{});

}  // namespace
}  // namespace rig::test
