// The FarPtr taken apart, put together, normalised; the data segment for a zero segment;
// a byte or a word read at a segment and offset.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig {

constexpr uint16_t far_offset(FarPtr p) { return p.offset; }
constexpr uint16_t far_segment(FarPtr p) { return p.segment; }

// The offset's whole paragraphs moved into the segment (modulo 2^16): an offset of 0 to 15.
constexpr FarPtr normalize_far(FarPtr p) {
    return make_far(static_cast<uint16_t>(p.segment + (p.offset >> 4)), static_cast<uint16_t>(p.offset & 0x000Fu));
}

// The segment, or the data segment's value (the segment of every near object) for 0.
uint16_t segment_or_data(uint16_t segment);
uint16_t far_segment_or_data(FarPtr p);

uint16_t peek_byte(uint16_t segment, uint16_t offset);
// Low byte at the lower address; at offset FFFFh the high byte comes from offset 0.
uint16_t peek_word(uint16_t segment, uint16_t offset);

}  // namespace rig
