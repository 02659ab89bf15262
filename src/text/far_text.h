// Far texts (NUL-terminated). Every routine advances the offset alone: a text that runs
// past offset FFFFh continues at offset 0 of the same segment. The comparisons return the
// position code of far_memory_compare.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig {

// The bytes before the first NUL; FFFFh when the segment holds none in FFFFh bytes.
uint16_t far_length(FarPtr text);

// The text and its NUL to the destination, overlap-safe within a segment.
FarPtr far_copy(FarPtr destination, FarPtr source);

// The source and its NUL behind the destination's text; returns the destination as given.
FarPtr far_concat(FarPtr destination, FarPtr source);

// Over the longer of the two lengths, so the shorter text's NUL takes part.
int16_t far_compare(FarPtr a, FarPtr b);

// Only the first n characters of each text count.
int16_t far_compare_n(FarPtr a, FarPtr b, uint16_t n);

}  // namespace rig
