// The host's local time for the BIOS clock, as the C library's localtime gives it, read by
// the PC itself: the C library's time-zone code brings its stdio, locales and scanf into
// every program that links the PC, and the PC reads nothing of it but an offset. (A static
// program's code is mapped in nearly whole as it runs: with localtime_r, rigerr has 130 KB
// more of it and a peak resident memory 64 KiB higher, though it never reads the clock.)
#pragma once

#include <cstdint>

namespace rig::emulated {

// A POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3"): standard time, and daylight time
// between two changes a year.
struct ZoneRule {
    enum class Day : uint8_t { julian_1, julian_0, month };  // Jn, n, Mm.w.d
    struct Change {
        Day form;
        uint16_t day;   // Jn: 1-365, n: 0-365, Mm.w.d: d (0 Sunday)
        uint8_t month;  // Mm.w.d
        uint8_t week;   // Mm.w.d: 1-5, 5 the last
        int32_t time;   // seconds after midnight, local time then in effect
    };
    int32_t standard_east;  // seconds east of UTC
    int32_t daylight_east;
    bool daylight;
    Change start, end;
};

// A zone as TZ names it: a zone file's transitions (TZif), a rule for the times past
// them or instead of them.
struct Zone {
    static constexpr uint32_t FILE_LIMIT = 0x10000;
    uint8_t bytes[FILE_LIMIT];
    uint32_t transitions;
    uint8_t time_size;  // 8 from version 2 on, else 4
    uint32_t times_at, indices_at, types_at;
    uint32_t type_count;
    bool has_rule;
    ZoneRule rule;
};

// The zone a TZ value names (null: unset), as the C library finds it: a zone file below
// TZDIR or /usr/share/zoneinfo, or an absolute path, ":" first or not; else the value as a
// POSIX rule; else UTC.
void load_zone(Zone& zone, const char* tz);

// Seconds east of UTC in the zone at `utc` (seconds since 1970).
int32_t zone_offset(const Zone& zone, int64_t utc);

// The same for the host's zone (TZ as the process started), read once.
int32_t host_offset(int64_t utc);

}  // namespace rig::emulated
