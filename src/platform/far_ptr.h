// FarPtr: a 16-bit segment and a 16-bit offset, addressing segment x 16 + offset.
// Shared by every room of the system; it carries no behaviour beyond its parts.
#pragma once

#include <cstdint>

namespace rig {

struct FarPtr {
    uint16_t offset;   // the low word, as in memory and in an argument list
    uint16_t segment;

    friend constexpr bool operator==(FarPtr, FarPtr) = default;

    // The pointer `count` bytes on, within the same segment: far routines advance the
    // offset alone, so a walk past FFFFh continues at offset 0 of the same segment.
    constexpr FarPtr advanced(uint16_t count) const {
        return {static_cast<uint16_t>(offset + count), segment};
    }

    constexpr uint32_t linear() const {
        return (static_cast<uint32_t>(segment) << 4) + offset;
    }
};

static_assert(sizeof(FarPtr) == 4, "a FarPtr is two words, offset first");

}  // namespace rig
