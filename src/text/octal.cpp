#include "rig/text/parse.h"
#include "rig/text/reader_parts.h"

namespace rig {

// The digits 8 and 9 end the number.
int16_t parse_octal(const char* text) {
    return static_cast<int16_t>(static_cast<uint16_t>(reader::read_signed<8>(text)));
}

int16_t parse_octal_n(char* text, int16_t n) {
    return reader::read_first(text, n, [](const char* t) { return parse_octal(t); });
}

}  // namespace rig
