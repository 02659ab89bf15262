// What the x86-64 inline scan (arch/scan.h) leaves over: sixteen bytes in one test, then
// the last few one by one.
#include "rig/arch/scan.h"

namespace rig::platform::x86_64 {

uint16_t find_first_of_few(const char* bytes, uint16_t count, char a, char b, char c) {
    uint16_t at = 0;
    if (count >= 16) {
        if (const uint32_t bits = bytes_wanted(bytes, a, b, c)) return static_cast<uint16_t>(__builtin_ctz(bits));
        at = 16;
    }
    while (at != count && bytes[at] != a && bytes[at] != b && bytes[at] != c) ++at;
    return at;
}

}  // namespace rig::platform::x86_64
