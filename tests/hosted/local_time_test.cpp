// The BIOS clock's source, the host's local time as the C library has it: ticks since local
// midnight, in the zone TZ names, on either side of a change to or from daylight time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "case_names.h"
#include "emulated_calls.h"
#include "machine.h"
#include "rig/platform/emulated/machine.h"

namespace rig::test {
namespace {

constexpr int64_t DAY = 86400;
constexpr int64_t DAY_TICKS = DAY * 1193180 / 65536;

int64_t ticks_of(int64_t local) { return (local % DAY + DAY) % DAY * 1193180 / 65536; }

// Ticks apart, across midnight either way.
int64_t ticks_apart(int64_t a, int64_t b) {
    const int64_t apart = ((a - b) % DAY_TICKS + DAY_TICKS) % DAY_TICKS;
    return apart < DAY_TICKS - apart ? apart : DAY_TICKS - apart;
}

// The host's local time of day, as localtime has it, in ticks.
TEST(LocalTime, HostClockCountsTicksSinceLocalMidnight) {
    const emulated::ClockReading reading = emulated::host_clock();
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    EXPECT_LE(ticks_apart(reading.ticks, ticks_of(seconds)), 40) << reading.ticks << " ticks";
}

// A zone of half hours whose daylight time (two hours more) starts or ends days away from
// today: "now" falls on the one side of a change or on the other, whatever the date.
struct ZoneCase {
    const char* name;
    bool daylight_rule;
    int starts_in_days, ends_in_days;  // from today (UTC), a year's days round
    int32_t east;                      // seconds east of UTC now
};

constexpr ZoneCase zone_cases[] = {
    {"daylight_time_since_two_days", true, -2, 2, 3 * 3600 + 1800},
    {"standard_time_until_in_three_days", true, 3, 6, 3600 + 1800},
    {"no_daylight_time_west_of_utc", false, 0, 0, -(9 * 3600 + 2700)},
};

std::string zone_text(const ZoneCase& c) {
    if (!c.daylight_rule) return "<-0945>9:45";
    const time_t now = time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    const auto day = [&](int from_today) { return std::to_string(((utc.tm_yday + from_today) % 365 + 365) % 365); };
    return "<+0130>-1:30<+0330>-3:30," + day(c.starts_in_days) + "," + day(c.ends_in_days);
}

class ZoneTest : public testing::TestWithParam<ZoneCase> {};

// In a child of its own, TZ set as a program sets it: the BIOS clock's ticks (1Ah) and the
// clock's day are the host's time in that zone.
TEST_P(ZoneTest, BiosClockIsTheLocalTimeTzNames) {
    const ZoneCase& c = GetParam();
    const std::string tz = zone_text(c);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setenv("TZ", tz.c_str(), 1) != 0) exit_child(10);
        tzset();
        const TestMachine machine;
        const int64_t before = time(nullptr) + c.east;
        const Reply clock = raise(0x1A, {.ax = 0x0000});
        const emulated::ClockReading reading = emulated::host_clock();
        const int64_t after = time(nullptr) + c.east;
        const int64_t ticks = static_cast<int64_t>(clock.regs.cx) << 16 | clock.regs.dx;
        if (ticks_apart(ticks, ticks_of(before)) > 40) exit_child(11);
        const auto day_of = [](int64_t local) { return local >= 0 ? local / DAY : (local - DAY + 1) / DAY; };
        if (reading.day < day_of(before) || reading.day > day_of(after)) exit_child(12);
        exit_child(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "TZ=" << tz << ": step " << WEXITSTATUS(status) << " (11: the ticks, 12: the day)";
}

INSTANTIATE_TEST_SUITE_P(LocalTime, ZoneTest, testing::ValuesIn(zone_cases), RowName{});

}  // namespace
}  // namespace rig::test
