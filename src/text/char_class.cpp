/*
 * Expands a short list of code ranges into the 256-byte class table while compiling, so a lookup
 * is a single index, and checks sample entries against the finished table.
 */
#include "rig/text/char_class.h"


namespace rig {

namespace {

struct Range {
    uint8_t first;
    uint8_t last;
    uint8_t bits;
};

// The table by ranges of codes; every code not named has no class.
constexpr Range class_ranges[] = {
    {0x00, 0x08, CC_CONTROL},
    {0x09, 0x0D, CC_CONTROL | CC_SPACE},
    {0x0E, 0x1F, CC_CONTROL},
    {0x20, 0x20, CC_SPACE | CC_BLANK},
    {0x21, 0x2F, CC_PUNCT},
    {0x30, 0x39, CC_DIGIT | CC_HEX},
    {0x3A, 0x40, CC_PUNCT},
    {0x41, 0x46, CC_UPPER | CC_HEX},
    {0x47, 0x5A, CC_UPPER},
    {0x5B, 0x60, CC_PUNCT},
    {0x61, 0x66, CC_LOWER | CC_HEX},
    {0x67, 0x7A, CC_LOWER},
    {0x7B, 0x7E, CC_PUNCT},
    {0x7F, 0x7F, CC_CONTROL},
};

constexpr CharClassTable build_table() {
    CharClassTable table{};
    for (const Range& r : class_ranges) {
        // Each range assigns its bits rather than adding them, so where two ranges overlapped the
        // later would win.
        for (uint16_t code = r.first; code <= r.last; ++code) table.bits[code] = r.bits;
    }
    return table;
}

}  // namespace

extern constexpr CharClassTable char_class = build_table();

// The space has CC_SPACE and CC_BLANK, 08h + 40h = 48h; '7' has 04h + 80h = 84h.
static_assert(char_class[' '] == 0x48 && char_class['7'] == 0x84 && char_class['b'] == 0x82 &&
              char_class['Z'] == 0x01 && char_class[uint8_t{0x7F}] == 0x20 &&
              char_class[uint8_t{0x80}] == 0);

}  // namespace rig
