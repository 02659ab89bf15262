#include "rig/text/parse.h"
#include "rig/text/power.h"
#include "rig/text/reader_parts.h"

namespace rig {

namespace {

constexpr char FULL_STOP = '.';

}  // namespace

// The integer digits, then at most `places` fraction digits after one full stop; the
// fraction digits not given are made up by the power of ten.
int32_t parse_fixed(const char* text, int16_t places) {
    const uint16_t wanted = places > 0 ? static_cast<uint16_t>(places) : 0;
    reader::Start start = reader::signed_start(text);
    const char*& p = start.digits;
    uint32_t value = reader::read_digits<10>(p);
    uint16_t taken = 0;
    if (*p == FULL_STOP) {
        ++p;
        for (uint8_t d = reader::digit_value(*p); taken < wanted && d <= 9; d = reader::digit_value(*++p)) {
            value = value * 10 + d;
            ++taken;
        }
    }
    value *= static_cast<uint32_t>(power_of_ten(static_cast<uint16_t>(wanted - taken)));
    return static_cast<int32_t>(reader::with_sign(value, start.negative));
}

int32_t parse_fixed_n(char* text, int16_t places, int16_t n) {
    return reader::read_first(text, n, [places](const char* t) { return parse_fixed(t, places); });
}

}  // namespace rig
