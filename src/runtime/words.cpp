// split_words: a text cut in place into words at a separator byte.
#include "rig/runtime/process.h"

namespace rig {

uint16_t split_words(uint16_t limit, char** vector, char* text, char separator) {
    uint16_t count = 0;
    bool after_separator = true;
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == separator) {
            if (!after_separator) {
                after_separator = true;
                *p = '\0';
            }
        } else if (after_separator) {
            if (count == limit) return count;
            vector[count++] = p;
            after_separator = false;
        }
    }
    return count;
}

}  // namespace rig
