// Taking a host signal for the emulated PC: what was there before decides whether it is
// taken, what the caller keeps of it, and what stays in place when it is not taken.
#include <gtest/gtest.h>

#include <csignal>

#include "case_names.h"
#include "platform/emulated/linux/signals.h"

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
        ASSERT_TRUE(emulated::take_signal(SIGNAL, ours, nullptr));
    } else {
        ASSERT_EQ(sigaction(SIGNAL, &before, nullptr), 0);
    }
    // Already ours: the earlier kept from the first taking must not become ours.
    struct sigaction earlier = action_for(Before::theirs_plain);
    EXPECT_EQ(emulated::take_signal(SIGNAL, ours, c.keep_earlier ? &earlier : nullptr), c.taken);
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

}  // namespace
}  // namespace rig::test
