// The copy of a C string in the data segment without newline translation: most of what the
// engine writes (the report line's texts), so kept to a few instructions a character.
#pragma once

#include <cstdint>

namespace rig {

// Copies at most `limit` characters of `from`, stopping at its NUL (which is neither read
// past nor copied). Returns the position after the last character written.
[[gnu::always_inline]] inline char* copy_c_text(char* to, const char* from, uint16_t limit) {
    // Eight at a time while the limit allows (a text ends inside such a block long before
    // the limit of 513 matters); each character is read only once the one before it proved
    // not to be the NUL, and the NUL is never stored.
    for (; limit >= 8; limit = static_cast<uint16_t>(limit - 8), from += 8, to += 8) {
        for (uint16_t i = 0; i < 8; ++i) {
            if (from[i] == '\0') return to + i;
            to[i] = from[i];
        }
    }
    for (; limit != 0; --limit, ++from, ++to) {
        if (*from == '\0') return to;
        *to = *from;
    }
    return to;
}

}  // namespace rig
