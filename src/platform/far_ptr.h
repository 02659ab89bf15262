// FarPtr: a 16-bit segment and a 16-bit offset, addressing segment x 16 + offset.
// Shared by every room of the system; it carries no behaviour beyond its parts.
#pragma once

#include <cstdint>

namespace rig {

// Made with make_far(segment, offset) alone, segment first as DOS writes it (1234:0010):
// there is no way to build one from two bare words in the other order.
class FarPtr {
public:
    uint16_t offset;  // the low word, as in memory and in an argument list
    uint16_t segment;

    FarPtr() = default;  // trivial, as DOS structures that hold one need; FarPtr{} is 0:0
    friend constexpr FarPtr make_far(uint16_t segment, uint16_t offset);
    friend constexpr bool operator==(FarPtr, FarPtr) = default;

    // The pointer `count` bytes on, within the same segment: far routines advance the
    // offset alone, so a walk past FFFFh continues at offset 0 of the same segment.
    constexpr FarPtr advanced(uint16_t count) const {
        return FarPtr(segment, static_cast<uint16_t>(offset + count));
    }

    constexpr uint32_t linear() const {
        return (static_cast<uint32_t>(segment) << 4) + offset;
    }

private:
    constexpr FarPtr(uint16_t segment_part, uint16_t offset_part) : offset(offset_part), segment(segment_part) {}
};

constexpr FarPtr make_far(uint16_t segment, uint16_t offset) { return FarPtr(segment, offset); }

static_assert(sizeof(FarPtr) == 4, "a FarPtr is two words, offset first");

}  // namespace rig
