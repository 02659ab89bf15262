// The PC's own reading of the host's time zone, against the C library's localtime over the
// same TZ values: zone files (fat ones to 2037, then their rules), POSIX rules of every day
// form, south of the equator, negative daylight time, values that name nothing; and zone
// files cut short or damaged, which must give an answer and read nothing out of bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/emulated/linux/local_time.h"
#include "platform/emulated/machine.h"

namespace rig {
namespace {

// The C library's offset east of UTC for `tz` at `utc`.
long library_offset(const char* tz, int64_t utc) {
    setenv("TZ", tz, 1);
    tzset();
    const time_t t = static_cast<time_t>(utc);
    tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Every six hours over 2024-2026 (the files' transitions) and 2039-2040 (their rules), and
// some instants far before and after.
std::vector<int64_t> instants() {
    std::vector<int64_t> at = {-4000000000, -2000000000, -1, 0, 1, 1000000000, 4102444800, 10000000000};
    for (int64_t t = 1704067200; t < 1798761600; t += 6 * 3600 + 1) at.push_back(t);
    for (int64_t t = 2177452800; t < 2240611200; t += 6 * 3600 + 7) at.push_back(t);
    return at;
}

struct Restore {
    std::string saved;
    bool had;
    Restore() : had(std::getenv("TZ") != nullptr) {
        if (had) saved = std::getenv("TZ");
    }
    ~Restore() {
        if (had) {
            setenv("TZ", saved.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
};

emulated::Zone zone;

// (For a rule alone, the C library counts the changes of years before 1970 as if in 1970:
// those instants are left out. The clock never reads them.)
void expect_like_the_library(const char* tz, bool before_1970 = true) {
    emulated::load_zone(zone, tz);
    int mismatches = 0;
    for (const int64_t t : instants()) {
        if (t < 0 && !before_1970) continue;
        const long expected = library_offset(tz, t);
        const int32_t got = emulated::zone_offset(zone, t);
        if (got != expected && ++mismatches <= 3) ADD_FAILURE() << "TZ=" << tz << " at " << t << ": expected " << expected << ", got " << got;
    }
    EXPECT_EQ(mismatches, 0) << "TZ=" << tz;
}

TEST(LocalTime, ZoneFilesAsTheLibraryReadsThem) {
    const Restore restore;
    for (const char* tz : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata", "America/St_Johns",
                           "Pacific/Chatham", "Africa/Casablanca", "Europe/Dublin", "America/Nuuk", "Etc/UTC", "UTC",
                           ":Europe/London", "/usr/share/zoneinfo/America/Sao_Paulo", "Asia/Tehran", "Pacific/Kiritimati"}) {
        expect_like_the_library(tz);
    }
}

TEST(LocalTime, RulesOfEveryForm) {
    const Restore restore;
    for (const char* tz : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                           "JST-9", "<+0330>-3:30", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "IST-1GMT0,M10.5.0,M3.5.0/1",
                           "NZST-12NZDT,J60,J300", "XXX3YYY,59/2,300/25", "ABC+5:45DEF+4:15,M4.1.0/1:30,M9.5.6/23:59:59",
                           "UTC0", "<+14>-14"}) {
        expect_like_the_library(tz, false);
    }
}

TEST(LocalTime, ValuesThatNameNothingAreUtc) {
    for (const char* tz : {"", "garbage", "Nowhere/Zone", "AB5", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0",
                           "/nonexistent/zone", "EST5EDT,M3.2.0,M11.1.0,M4.1.0"}) {
        emulated::load_zone(zone, tz);
        EXPECT_EQ(emulated::zone_offset(zone, 1766300000), 0) << "TZ=" << tz;
    }
}

// Cut at every length and with bytes changed, a zone file gives an answer without reading
// out of bounds (the sanitizers watch); whole, it gives the library's.
TEST(LocalTime, DamagedZoneFiles) {
    std::ifstream in("/usr/share/zoneinfo/Europe/Berlin", std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 44u);
    char path[] = "/tmp/rig-zone-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const auto write_file = [&](const std::vector<char>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    for (size_t size = 0; size <= whole.size(); size += 7) {
        write_file(std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        emulated::load_zone(zone, path);
        const int32_t offset = emulated::zone_offset(zone, 1766300000);
        EXPECT_TRUE(offset == 0 || offset == 3600 || offset == 7200) << "cut at " << size << ": " << offset;
    }
    std::srand(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<char> bytes = whole;
        for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(std::rand()) % 80] = static_cast<char>(std::rand());
        write_file(bytes);
        emulated::load_zone(zone, path);
        emulated::zone_offset(zone, 1766300000);
        emulated::zone_offset(zone, -4000000000);
    }
    write_file(whole);
    emulated::load_zone(zone, path);
    const Restore restore;
    EXPECT_EQ(emulated::zone_offset(zone, 1766300000), library_offset(path, 1766300000));
    unlink(path);
}

// The BIOS clock's source: the host's local time of day, as localtime has it, in ticks.
TEST(LocalTime, HostClockCountsTicksSinceLocalMidnight) {
    const emulated::ClockReading reading = emulated::host_clock();
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    const int64_t expected = seconds * 1193180 / 65536;
    const int64_t day_ticks = int64_t{86400} * 1193180 / 65536;
    const int64_t apart = (static_cast<int64_t>(reading.ticks) - expected + day_ticks) % day_ticks;
    EXPECT_TRUE(apart <= 40 || apart >= day_ticks - 40) << reading.ticks << " ticks, expected about " << expected;
}

}  // namespace
}  // namespace rig
