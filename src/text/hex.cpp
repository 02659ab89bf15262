#include "rig/text/char_class.h"
#include "rig/text/parse.h"
#include "rig/text/reader_parts.h"

namespace rig {

namespace {

constexpr uint8_t NOT_HEX = 16;
constexpr uint8_t CASE_BIT = 0x20;

// A digit by code first; an upper-case letter is moved to lower case before a to f.
uint8_t hex_value(char c) {
    const uint8_t digit = reader::digit_value(c);
    if (digit <= 9) return digit;
    auto code = static_cast<uint8_t>(c);
    if ((char_class[code] & CC_UPPER) != 0) code = static_cast<uint8_t>(code | CASE_BIT);
    const auto letter = static_cast<uint8_t>(code - 'a');
    return letter <= 5 ? static_cast<uint8_t>(letter + 10) : NOT_HEX;
}

}  // namespace

// No sign: a minus sign ends the number at once.
uint16_t parse_hex(const char* text) {
    const char* p = reader::skip_spaces(text);
    uint32_t value = 0;
    for (uint8_t d = hex_value(*p); d != NOT_HEX; d = hex_value(*++p)) value = (value << 4) | d;
    return static_cast<uint16_t>(value);
}

uint16_t parse_hex_n(char* text, int16_t n) {
    return reader::read_first(text, n, [](const char* t) { return parse_hex(t); });
}

}  // namespace rig
