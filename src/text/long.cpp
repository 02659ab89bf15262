#include "text/parse.h"
#include "text/reader_parts.h"

namespace rig {

int32_t parse_long(const char* text) {
    reader::Start start = reader::signed_start(text);
    const uint32_t magnitude = reader::read_digits<10>(start.digits);
    return static_cast<int32_t>(reader::with_sign(magnitude, start.negative));
}

int32_t parse_long_n(char* text, int16_t n) {
    return reader::read_first(text, n, [](const char* t) { return parse_long(t); });
}

}  // namespace rig
