// Scanning near data on the real processor: a byte at a time, small rather than fast.
#include "rig/platform/platform.h"

namespace rig::platform {

uint16_t find_first_of(const char* bytes, uint16_t count, char a, char b, char c) {
    uint16_t at = 0;
    while (at != count && bytes[at] != a && bytes[at] != b && bytes[at] != c) ++at;
    return at;
}

}  // namespace rig::platform
