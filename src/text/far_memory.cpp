#include "rig/text/far_memory.h"

#include <limits>

#include "rig/platform/platform.h"

namespace rig {

namespace {

constexpr int32_t POSITION_LIMIT = std::numeric_limits<int16_t>::max();

// The 1-based position, negative when the first block's byte is smaller. A code that does
// not fit 16 bits is told as 32767 with its sign; -32768 fits and is told as it is.
int16_t position_code(uint16_t index, uint8_t a, uint8_t b) {
    const int32_t position = static_cast<int32_t>(index) + 1;
    if (a < b) return static_cast<int16_t>(position <= POSITION_LIMIT + 1 ? -position : -POSITION_LIMIT);
    return static_cast<int16_t>(position <= POSITION_LIMIT ? position : POSITION_LIMIT);
}

}  // namespace

int16_t far_memory_compare(FarPtr a, FarPtr b, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t x = platform::far_read8(a.advanced(i));
        const uint8_t y = platform::far_read8(b.advanced(i));
        if (x != y) return position_code(i, x, y);
    }
    return 0;
}

FarPtr far_move(FarPtr destination, FarPtr source, uint16_t count) {
    if (destination.offset > source.offset) {
        for (uint16_t i = count; i != 0; --i) {
            const auto at = static_cast<uint16_t>(i - 1);
            platform::far_write8(destination.advanced(at), platform::far_read8(source.advanced(at)));
        }
    } else {
        for (uint16_t i = 0; i < count; ++i) {
            platform::far_write8(destination.advanced(i), platform::far_read8(source.advanced(i)));
        }
    }
    return destination;
}

uint16_t far_differs(FarPtr block, uint16_t character, uint16_t count) {
    const auto wanted = static_cast<uint8_t>(character);
    for (uint16_t i = 0; i < count; ++i) {
        if (platform::far_read8(block.advanced(i)) != wanted) return 1;
    }
    return 0;
}

}  // namespace rig
