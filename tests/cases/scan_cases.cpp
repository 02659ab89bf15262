// The scan for the first of three bytes in near data, which the text line reader stands
// on: every length up to a few blocks of the emulated PC's wide scan, the byte wanted at
// every place in it, and wanted bytes just outside that must not count. The hosted tests
// run the rows over the emulated PC's portable form of the scan as well (scan_rows.h).
#include "cases/scan_rows.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {

namespace {

struct ScanCase {
    const char* name;
    char wanted[3];
    const char* filler;  // repeated over the bytes scanned; holds no wanted byte
};

constexpr ScanCase scan_cases[] = {
    {"CR, FF and Ctrl-Z among text and their neighbours", {'\r', '\f', '\x1A'}, "ab \x0B\x0E\x1B\x8D\x8C\x9A\n"},
    {"bytes of 80h and above", {'\x80', '\xFF', '\x8D'}, "\x7F\x0D\x01\xFE\x81q\x8E\x0C"},
    {"NUL wanted, the same byte given twice", {'\0', '\0', '\n'}, "\x80\x01xyz\r"},
};

constexpr uint16_t LONGEST = 70;  // past four blocks of sixteen, with every remainder
constexpr uint16_t STARTS = 3;    // the scan starting at differently aligned bytes

using Room = platform::NearBuffer<LONGEST + STARTS + 4>;

// The bytes from `start` for `length` bytes are filler; the bytes around them are wanted.
void fill(Room& room, const ScanCase& c, uint16_t start, uint16_t length) {
    uint16_t f = 0;
    for (uint16_t i = 0; i < room.size(); ++i) {
        const bool inside = i >= start && i < start + length;
        if (c.filler[f] == '\0' || !inside) f = 0;
        room.data()[i] = inside ? c.filler[f++] : c.wanted[i % 3];
    }
}

uint16_t scan(ScanRoutine routine, Room& room, const ScanCase& c, uint16_t start, uint16_t length) {
    return routine(room.data() + start, length, c.wanted[0], c.wanted[1], c.wanted[2]);
}

void run_scan_case(const ScanCase& c, ScanRoutine routine, Check& check) {
    Room room;
    for (uint16_t start = 1; start <= STARTS; ++start) {
        for (uint16_t length = 0; length <= LONGEST; ++length) {
            fill(room, c, start, length);
            check.equal(scan(routine, room, c, start, length), length, "none among the bytes: their count");
            for (uint16_t at = 0; at < length; ++at) {
                for (uint8_t w = 0; w < 3; ++w) {
                    fill(room, c, start, length);
                    room.data()[start + at] = c.wanted[w];
                    if (at + 3 < length) room.data()[start + at + 3] = c.wanted[(w + 1) % 3];
                    check.equal(scan(routine, room, c, start, length), at, "the first wanted byte's index");
                    if (check.failed()) return;
                }
            }
        }
    }
}

// The platform's own scan: on DOS a routine, on the emulated PC an inline one.
uint16_t platform_scan(const char* bytes, uint16_t count, char a, char b, char c) {
    return platform::find_first_of(bytes, count, a, b, c);
}

void run_platform_scan_case(const ScanCase& c, Check& check) { run_scan_case(c, platform_scan, check); }

}  // namespace

void run_scan_row(uint16_t index, ScanRoutine routine, Check& check) { run_scan_case(scan_cases[index], routine, check); }

extern const Suite scan_suite = table_suite<scan_cases, run_platform_scan_case>("near scan");

}  // namespace rig::test
