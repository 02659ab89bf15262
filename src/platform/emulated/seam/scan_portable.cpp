// What the portable scan (scan_portable.h) leaves over: sixteen bytes in one test, then the
// last few one by one.
#include "rig/platform/emulated/seam/scan_portable.h"

namespace rig::platform::portable {

uint16_t find_first_of_few(const char* bytes, uint16_t count, char a, char b, char c) {
    uint16_t at = 0;
    if (count >= 16) {
        const uint64_t nibbles = wanted_nibbles(bytes_wanted(bytes, a, b, c));
        if (nibbles != 0) return static_cast<uint16_t>(__builtin_ctzll(nibbles) / 4);
        at = 16;
    }
    while (at != count && bytes[at] != a && bytes[at] != b && bytes[at] != c) ++at;
    return at;
}

}  // namespace rig::platform::portable
