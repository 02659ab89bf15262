/*
 * Reads a decimal number modulo 2^32 and keeps its low 16 bits, so "40000" gives -25536.
 */
#include "rig/text/parse.h"
#include "rig/text/reader_parts.h"

namespace rig {

int16_t parse_decimal(const char* text) {
    return static_cast<int16_t>(static_cast<uint16_t>(reader::read_signed<10>(text)));
}

int16_t parse_decimal_n(char* text, int16_t n) {
    return reader::read_first(text, n, [](const char* t) { return parse_decimal(t); });
}

}  // namespace rig
