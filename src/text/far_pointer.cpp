/*
 * Puts the data segment in place of a zero segment and reads far memory; a byte read is widened,
 * so its high half is 0.
 */
#include "rig/text/far_pointer.h"

#include "rig/platform/platform.h"

namespace rig {

uint16_t segment_or_data(uint16_t segment) { return segment != 0 ? segment : platform::data_segment(); }

uint16_t far_segment_or_data(FarPtr p) { return segment_or_data(p.segment); }

uint16_t peek_byte(uint16_t segment, uint16_t offset) { return platform::far_read8(make_far(segment, offset)); }

uint16_t peek_word(uint16_t segment, uint16_t offset) { return platform::far_read16(make_far(segment, offset)); }

}  // namespace rig
