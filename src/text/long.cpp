/*
 * Reads a decimal number at the shared reader's full 32 bits, so "4294967295" gives -1.
 */
#include "rig/text/parse.h"
#include "rig/text/reader_parts.h"

namespace rig {

int32_t parse_long(const char* text) {
    return static_cast<int32_t>(reader::read_signed<10>(text));
}

int32_t parse_long_n(char* text, int16_t n) {
    return reader::read_first(text, n, [](const char* t) { return parse_long(t); });
}

}  // namespace rig
