#include "text/far_memory.h"

#include <limits>

#include "platform/platform.h"

namespace rig {

namespace {

constexpr uint16_t POSITION_LIMIT = std::numeric_limits<int16_t>::max();

int16_t position_code(uint16_t index, uint8_t a, uint8_t b) {
    const uint16_t position = index < POSITION_LIMIT ? static_cast<uint16_t>(index + 1) : POSITION_LIMIT;
    const auto magnitude = static_cast<int16_t>(position);
    return a < b ? static_cast<int16_t>(-magnitude) : magnitude;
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
