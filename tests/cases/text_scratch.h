// Places for the text cases: a near copy of a text in the data segment, and a 64 KiB
// block of DOS memory of our own, in which offset FFFFh and offset 0 of one segment are
// both ours, so a text or block can be laid across the end of the segment.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"
#include "rig/platform/near.h"

namespace rig::test {

// Copies `text` and its NUL into `buffer` (which must hold it) and returns its far address.
template <uint16_t N>
FarPtr near_copy(platform::NearBuffer<N>& buffer, const char* text) {
    uint16_t i = 0;
    do {
        buffer.data()[i] = text[i];
    } while (text[i++] != '\0' && i < N);
    return make_far(platform::data_segment(), platform::near_offset(buffer.data()));
}

class ScratchSegment {
public:
    ScratchSegment();
    ~ScratchSegment();
    ScratchSegment(const ScratchSegment&) = delete;
    ScratchSegment& operator=(const ScratchSegment&) = delete;

    bool taken() const { return segment_ != 0; }
    FarPtr at(uint16_t offset) const { return make_far(segment_, offset); }

    // Writes `count` bytes from `offset` on, wrapping within the segment.
    void put(uint16_t offset, const char* bytes, uint16_t count) const;
    // 1-based position of the first of `count` bytes from `offset` that is not as given, or 0.
    uint16_t mismatch(uint16_t offset, const char* bytes, uint16_t count) const;

private:
    uint16_t segment_ = 0;
};

}  // namespace rig::test
