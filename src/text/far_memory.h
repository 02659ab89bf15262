// Far memory blocks. Every routine advances the offset alone: a block that runs past
// offset FFFFh continues at offset 0 of the same segment.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig {

// The position code of the first pair of bytes that differ, bytes taken as 0 to 255:
// +p or -p for the 1-based position p, by the sign of a's byte minus b's byte; 0 when
// none differs. Positions beyond 32767 are told as 32767, so the sign stays right.
int16_t far_memory_compare(FarPtr a, FarPtr b, uint16_t count);

// Copies `count` bytes, from the last one down when the destination's offset is above the
// source's (segments not looked at), so overlapping blocks in one segment move intact.
FarPtr far_move(FarPtr destination, FarPtr source, uint16_t count);

// 1 when one of the first `count` bytes is not the low byte of `character`, else 0.
uint16_t far_differs(FarPtr block, uint16_t character, uint16_t count);

}  // namespace rig
