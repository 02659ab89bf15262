// The copy of a C string in the data segment without newline translation: most of what the
// engine writes (the report line's texts), so kept to a few instructions a character.
#pragma once

#include <cstdint>

namespace rig {

// Copies at most `limit` characters of `from`, stopping at its NUL (which is neither read
// past nor copied). Returns the position after the last character written.
[[gnu::always_inline]] inline char* copy_c_text(char* to, const char* from, uint16_t limit) {
    // Four at a time while the limit allows; each character is read only once the one
    // before it proved not to be the NUL, and the NUL is never stored.
    for (; limit >= 4; limit = static_cast<uint16_t>(limit - 4), from += 4, to += 4) {
        if (from[0] == '\0') return to;
        to[0] = from[0];
        if (from[1] == '\0') return to + 1;
        to[1] = from[1];
        if (from[2] == '\0') return to + 2;
        to[2] = from[2];
        if (from[3] == '\0') return to + 3;
        to[3] = from[3];
    }
    for (; limit != 0; --limit, ++from, ++to) {
        if (*from == '\0') return to;
        *to = *from;
    }
    return to;
}

}  // namespace rig
