/*
 * Works out how many seconds local time lies east of UTC at a given moment, from a binary zone
 * file or a POSIX rule text. load_zone fills a Zone: the file goes into the zone's own bytes, its
 * counts and type indices are checked, and only positions within those bytes are kept, not a
 * decoded table. When no file serves, the TZ value itself is parsed as a rule. zone_offset
 * searches the stored transitions and turns to the rule past the last one or when there is no
 * file. A zone must be loaded before it is asked; host_offset sees to that on its first call.
 */
#include "platform/emulated/linux/local_time.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/emulated/linux/host_pages.h"

namespace rig::emulated {

namespace {

constexpr int64_t DAY = 86400;
constexpr int32_t HOUR = 3600;
constexpr const char* DEFAULT_ZONE = "/etc/localtime";
constexpr const char* ZONE_FOLDER = "/usr/share/zoneinfo";
// Counts the terminating zero too.
constexpr size_t PATH_LIMIT = 4096;

// ---- The POSIX rule --------------------------------------------------------------------

// A reader over a TZ text that fails for good at the first thing out of place.
struct RuleText {
    const char* at;
    // Once false it stays false: callers may read several parts in a row and check it afterwards.
    bool good = true;

    bool digit() const { return *at >= '0' && *at <= '9'; }

    // Stops at the first digit that takes the value past `limit`, so a long run of digits cannot
    // overflow. The value means something only while `good` holds.
    int32_t number(int32_t limit) {
        if (!digit()) good = false;
        int32_t value = 0;
        while (good && digit()) {
            value = value * 10 + (*at++ - '0');
            if (value > limit) good = false;
        }
        return value;
    }

    // A name: three or more letters, or anything but '>' between '<' and '>'.
    void name() {
        // The angle brackets are not counted: "<+03>" has length 3 and passes.
        size_t length = 0;
        if (*at == '<') {
            for (++at; *at != '\0' && *at != '>'; ++at) ++length;
            if (*at++ != '>') good = false;
        } else {
            for (; (*at >= 'A' && *at <= 'Z') || (*at >= 'a' && *at <= 'z'); ++at) ++length;
        }
        if (length < 3) good = false;
    }

    // [+-]hh[:mm[:ss]], in seconds; hours up to 167 as zone files' rules allow.
    int32_t clock_time() {
        // The sign covers minutes and seconds as well: "-3:30" gives -(10800 + 1800) = -12600.
        int32_t sign = 1;
        if (*at == '+' || *at == '-') sign = *at++ == '-' ? -1 : 1;
        int32_t seconds = number(167) * HOUR;
        if (*at == ':') {
            ++at;
            seconds += number(59) * 60;
            if (*at == ':') {
                ++at;
                seconds += number(59);
            }
        }
        return sign * seconds;
    }

    // One change date with its optional time: "M10.5.0/3" gives month 10, week 5, day 0 and time
    // 10800. Without "/" the time stays at two o'clock.
    ZoneRule::Change change() {
        ZoneRule::Change c{ZoneRule::Day::julian_0, 0, 0, 0, 2 * HOUR};
        if (*at == 'J') {
            ++at;
            c.form = ZoneRule::Day::julian_1;
            c.day = static_cast<uint16_t>(number(365));
            // Jn counts from 1, and number() sets only an upper limit, so zero is refused here;
            // month and week below need the same.
            if (c.day == 0) good = false;
        } else if (*at == 'M') {
            ++at;
            c.form = ZoneRule::Day::month;
            c.month = static_cast<uint8_t>(number(12));
            if (*at++ != '.') good = false;
            c.week = static_cast<uint8_t>(number(5));
            if (*at++ != '.') good = false;
            c.day = static_cast<uint16_t>(number(6));
            if (c.month == 0 || c.week == 0) good = false;
        } else {
            c.day = static_cast<uint16_t>(number(365));
        }
        // The time may be negative or exceed 24 hours, which moves the change to another day:
        // "/50" is two o'clock two days after the date named.
        if (good && *at == '/') {
            ++at;
            c.time = clock_time();
        }
        return c;
    }
};

// Offsets in the text count west; the rule keeps them east.
bool parse_rule(const char* text, ZoneRule& rule) {
    // Two readers share the work: this one takes names and offsets, a second one the changes,
    // since those may come from the default text instead of `text`.
    RuleText r{text};
    rule = {};
    r.name();
    if (!r.good) return false;
    rule.standard_east = -r.clock_time();
    rule.daylight_east = rule.standard_east;
    if (!r.good) return false;
    if (*r.at == '\0') return true;
    r.name();
    if (!r.good) return false;
    rule.daylight = true;
    // Daylight time without an offset of its own is one hour ahead of standard: "CET-1CEST" gives
    // 3600 and 7200.
    rule.daylight_east = rule.standard_east + HOUR;
    if (*r.at != ',' && *r.at != '\0') rule.daylight_east = -r.clock_time();
    // Without changes the C library takes the United States' of today.
    const char* changes = *r.at == '\0' ? ",M3.2.0,M11.1.0" : r.at;
    RuleText c{changes};
    if (*c.at++ != ',') return false;
    rule.start = c.change();
    if (!c.good || *c.at++ != ',') return false;
    rule.end = c.change();
    // Text left over after the second change makes the whole rule invalid.
    return r.good && c.good && *c.at == '\0';
}

bool leap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days from 1970-01-01 to the first of January of `year`, and the year of a day.
int64_t days_before(int64_t year) {
    // Leap days are counted up to the year before, as the year's own falls after its first of
    // January: 1972 gives 730, 1973 gives 1096.
    const int64_t y = year - 1;
    return (year - 1970) * 365 + (y / 4 - 1969 / 4) - (y / 100 - 1969 / 100) + (y / 400 - 1969 / 400);
}

int64_t year_of(int64_t utc) {
    // Rounds down for times before 1970 too: second -1 belongs to day -1, where plain division
    // would give day 0.
    const int64_t day = utc >= 0 ? utc / DAY : (utc - DAY + 1) / DAY;
    // Dividing by 366 gives only a first guess, near enough for the two loops to correct in a few
    // steps, in either direction.
    int64_t year = 1970 + day / 366;
    while (days_before(year + 1) <= day) ++year;
    while (days_before(year) > day) --year;
    return year;
}

constexpr uint16_t MONTH_STARTS[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// The day of the year (0 the first of January) a change falls on.
int64_t change_day(const ZoneRule::Change& c, int64_t year) {
    const bool is_leap = leap(year);
    switch (c.form) {
    case ZoneRule::Day::julian_1:  // Jn: the 29th of February is never counted
        // J60 is the first of March in any year: day 59 counted from 0 in a common year, 60 in a
        // leap year.
        return c.day - 1 + (c.day >= 60 && is_leap ? 1 : 0);
    case ZoneRule::Day::julian_0:
        // Here the leap day does count: 59 is the 29th of February in a leap year, else the first
        // of March.
        return c.day;
    case ZoneRule::Day::month:
        break;
    }
    const int64_t first = days_before(year) + MONTH_STARTS[is_leap][c.month - 1];
    // The remainder is negative for days before 1970, so 7 is added before the weekday is taken.
    const int64_t first_weekday = ((first % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
    // Days from the first of the month to the first weekday wanted. For M3.2.0 in 2024, March
    // begins on a Friday (5), so this gives 2, the 3rd; one more week gives the 10th, day 69 of
    // the year.
    int64_t day = (c.day - first_weekday + 7) % 7;
    const int64_t length = MONTH_STARTS[is_leap][c.month] - MONTH_STARTS[is_leap][c.month - 1];
    // Stops at the last such weekday within the month, which is how week 5 comes to mean the last
    // even when there are only four.
    for (uint8_t week = 1; week < c.week && day + 7 < length; ++week) day += 7;
    return MONTH_STARTS[is_leap][c.month - 1] + day;
}

// The UTC second a change happens in `year`, its time of day given in the offset then.
int64_t change_at(const ZoneRule::Change& c, int64_t year, int32_t east) {
    return (days_before(year) + change_day(c, year)) * DAY + c.time - east;
}

// Daylight time runs from start to end; south of the equator it spans the new year.
int32_t rule_offset(const ZoneRule& rule, int64_t utc) {
    if (!rule.daylight) return rule.standard_east;
    const int64_t year = year_of(utc);
    const int64_t start = change_at(rule.start, year, rule.standard_east);
    // The end is told in daylight time, so it takes that offset: in "CET-1CEST,M3.5.0,M10.5.0/3"
    // both changes come at 01:00 UTC, from 2:00 less one hour and 3:00 less two.
    const int64_t end = change_at(rule.end, year, rule.daylight_east);
    const bool daylight = start > end ? (utc < end || utc >= start) : (utc >= start && utc < end);
    return daylight ? rule.daylight_east : rule.standard_east;
}

// ---- The zone file ---------------------------------------------------------------------

constexpr uint32_t HEADER = 44;
// Four bytes of offset, one daylight flag and one index of a name, which is not read here.
constexpr uint32_t TYPE_SIZE = 6;

uint32_t big32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

int64_t big64(const uint8_t* p) { return static_cast<int64_t>(static_cast<uint64_t>(big32(p)) << 32 | big32(p + 4)); }

// In the order the header stores them; counts_at fills the fields by position, so they must not be
// rearranged.
struct Counts {
    uint32_t utc_flags, standard_flags, leaps, transitions, types, characters;
};

Counts counts_at(const uint8_t* header) {
    const uint8_t* c = header + 20;
    return {big32(c), big32(c + 4), big32(c + 8), big32(c + 12), big32(c + 16), big32(c + 20)};
}

// The bytes of a data block of `time_size` times, or 0 when its counts do not hold.
uint64_t block_size(const Counts& n, uint32_t time_size) {
    // A transition names its type in one byte, hence at most 256. A valid block has at least 7
    // bytes, so 0 can stand for failure.
    if (n.types == 0 || n.types > 256 || n.characters == 0) return 0;
    // Summed in 64 bits, so that huge counts in a damaged file cannot wrap round to a size that
    // seems to fit.
    return uint64_t{n.transitions} * (time_size + 1) + uint64_t{n.types} * TYPE_SIZE + n.characters +
           uint64_t{n.leaps} * (time_size + 4) + n.standard_flags + n.utc_flags;
}

bool valid_magic(const uint8_t* p) { return std::memcmp(p, "TZif", 4) == 0; }

// The file's newest data block and its rule; false when the bytes are no zone file.
bool read_zone_bytes(Zone& zone, uint32_t size) {
    if (size < HEADER || !valid_magic(zone.bytes)) return false;
    Counts n = counts_at(zone.bytes);
    uint64_t first = block_size(n, 4);
    if (first == 0 || HEADER + first > size) return false;
    uint32_t header = 0;
    zone.time_size = 4;
    // From version 2 on, a second header and block with 8-byte times follow the first block, whose
    // size must be known to find them. If they are not there, the 4-byte block serves.
    if (zone.bytes[4] >= '2' && HEADER + first + HEADER <= size && valid_magic(zone.bytes + HEADER + first)) {
        header = static_cast<uint32_t>(HEADER + first);
        n = counts_at(zone.bytes + header);
        first = block_size(n, 8);
        if (first == 0 || header + HEADER + first > size) return false;
        zone.time_size = 8;
    }
    zone.transitions = n.transitions;
    zone.type_count = n.types;
    zone.times_at = header + HEADER;
    // Cannot overflow 32 bits: the whole block was found to lie within `size`.
    zone.indices_at = zone.times_at + n.transitions * zone.time_size;
    zone.types_at = zone.indices_at + n.transitions;
    for (uint32_t i = 0; i < n.transitions; ++i) {
        // Checked once here, so that zone_offset can use an index without looking again.
        if (zone.bytes[zone.indices_at + i] >= n.types) return false;
    }
    // After the version 2 block: "\n" rule "\n".
    const auto footer = static_cast<uint32_t>(header + HEADER + first);
    zone.has_rule = false;
    if (zone.time_size == 8 && footer < size && zone.bytes[footer] == '\n') {
        char text[256];
        uint32_t length = 0;
        uint32_t i = footer + 1;
        for (; i < size && zone.bytes[i] != '\n' && length + 1 < sizeof text; ++i) text[length++] = static_cast<char>(zone.bytes[i]);
        text[length] = '\0';
        // False when the text was cut by the end of the file or of the buffer; part of a rule
        // might parse as a different one.
        const bool whole = i < size && zone.bytes[i] == '\n';
        zone.has_rule = whole && length > 0 && parse_rule(text, zone.rule);
    }
    return true;
}

bool read_zone_file(Zone& zone, const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint32_t size = 0;
    // A read may return less than asked, so it goes on until the end or a full buffer. On an
    // error, what has come so far is judged: a directory opens but gives no bytes, and is refused
    // for its size.
    for (ssize_t n; size < Zone::FILE_LIMIT && (n = read(fd, zone.bytes + size, Zone::FILE_LIMIT - size)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        size += static_cast<uint32_t>(n);
    }
    close(fd);
    return read_zone_bytes(zone, size);
}

int32_t type_offset(const Zone& zone, uint32_t type) {
    return static_cast<int32_t>(big32(zone.bytes + zone.types_at + type * TYPE_SIZE));
}

bool type_is_daylight(const Zone& zone, uint32_t type) { return zone.bytes[zone.types_at + type * TYPE_SIZE + 4] != 0; }

int64_t transition_time(const Zone& zone, uint32_t i) {
    const uint8_t* p = zone.bytes + zone.times_at + i * zone.time_size;
    // The 4-byte time is made signed before it is widened, so that times before 1970 stay
    // negative.
    return zone.time_size == 8 ? big64(p) : static_cast<int32_t>(big32(p));
}

}  // namespace

void load_zone(Zone& zone, const char* tz) {
    zone.transitions = 0;
    zone.type_count = 0;
    zone.has_rule = false;
    if (tz == nullptr) tz = DEFAULT_ZONE;
    // An empty value is replaced before ":" is skipped, so ":" alone still ends up empty; it then
    // opens no file, fails as a rule and leaves UTC.
    if (*tz == '\0') tz = "Universal";
    if (*tz == ':') ++tz;
    char path[PATH_LIMIT];
    const char* file = tz;
    if (*tz != '/') {
        const char* folder = std::getenv("TZDIR");
        if (folder == nullptr || *folder == '\0') folder = ZONE_FOLDER;
        const size_t folder_length = std::strlen(folder);
        const size_t tz_length = std::strlen(tz);
        if (folder_length + 1 + tz_length >= sizeof path) {
            // Too long for a path, but the value is still tried as a rule.
            file = nullptr;
        } else {
            std::memcpy(path, folder, folder_length);
            path[folder_length] = '/';
            std::memcpy(path + folder_length + 1, tz, tz_length + 1);
            file = path;
        }
    }
    if (file != nullptr && *tz != '\0' && read_zone_file(zone, file)) return;
    // A file refused halfway may have set these already. A type count of 0 tells zone_offset that
    // there is only a rule, or with none, UTC.
    zone.transitions = 0;
    zone.type_count = 0;
    zone.has_rule = parse_rule(tz, zone.rule);
}

int32_t zone_offset(const Zone& zone, int64_t utc) {
    if (zone.type_count == 0) return zone.has_rule ? rule_offset(zone.rule, utc) : 0;
    if (zone.transitions == 0 || utc < transition_time(zone, 0)) {
        // Before the first change: the first type of standard time, as the C library takes.
        uint32_t type = 0;
        while (type < zone.type_count && type_is_daylight(zone, type)) ++type;
        // When all types are daylight time, the first one is taken.
        return type_offset(zone, type == zone.type_count ? 0 : type);
    }
    const uint32_t last = zone.transitions - 1;
    if (utc >= transition_time(zone, last)) {
        return zone.has_rule ? rule_offset(zone.rule, utc) : type_offset(zone, zone.bytes[zone.indices_at + last]);
    }
    // The checks above make this true at the start, with at least two transitions; each step keeps
    // it, so `low` ends as the last change not after `utc`. The times must ascend.
    uint32_t low = 0;  // transition_time(low) <= utc < transition_time(high)
    uint32_t high = last;
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        (transition_time(zone, middle) <= utc ? low : high) = middle;
    }
    return type_offset(zone, zone.bytes[zone.indices_at + low]);
}

// The host's zone, read at the first question: its file's bytes take host pages then.
int32_t host_offset(int64_t utc) {
    // Kept once loaded, so a later change of TZ goes unnoticed.
    static Zone* host = nullptr;
    if (host == nullptr) {
        host = static_cast<Zone*>(host_pages(sizeof(Zone), "no host memory for the time zone"));
        load_zone(*host, std::getenv("TZ"));
    }
    return zone_offset(*host, utc);
}

}  // namespace rig::emulated
