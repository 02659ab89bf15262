#include "rig/text/power.h"

namespace rig {

// Multiplication modulo 2^32 is associative, so squaring gives what `count` single
// multiplications would, in at most 32 steps.
int32_t power_long(int16_t base, uint16_t count) {
    uint32_t factor = static_cast<uint32_t>(static_cast<int32_t>(base));
    uint32_t result = 1;
    for (; count != 0; count = static_cast<uint16_t>(count >> 1)) {
        if ((count & 1u) != 0) result *= factor;
        factor *= factor;
    }
    return static_cast<int32_t>(result);
}

int32_t power_of_ten(uint16_t count) { return power_long(10, count); }

}  // namespace rig
