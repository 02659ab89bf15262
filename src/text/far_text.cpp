/*
 * Measures far texts by a bounded search for the NUL, then leaves copying and comparing to the
 * far_memory routines.
 */
#include "rig/text/far_text.h"

#include "rig/platform/platform.h"
#include "rig/text/far_memory.h"

namespace rig {

namespace {

constexpr uint16_t LONGEST = 0xFFFF;

uint16_t larger(uint16_t a, uint16_t b) { return a > b ? a : b; }
uint16_t smaller(uint16_t a, uint16_t b) { return a < b ? a : b; }

}  // namespace

uint16_t far_length(FarPtr text) { return platform::far_find(text, 0, LONGEST); }

FarPtr far_copy(FarPtr destination, FarPtr source) {
    // A source without a NUL has length FFFFh: the sum wraps to 0 and nothing is moved.
    return far_move(destination, source, static_cast<uint16_t>(far_length(source) + 1));
}

FarPtr far_concat(FarPtr destination, FarPtr source) {
    const uint16_t source_size = static_cast<uint16_t>(far_length(source) + 1);
    far_move(destination.advanced(far_length(destination)), source, source_size);
    return destination;
}

int16_t far_compare(FarPtr a, FarPtr b) {
    // "ab" against "abc" compares 3 bytes, and the NUL below 'c' gives -3.
    return far_memory_compare(a, b, larger(far_length(a), far_length(b)));
}

int16_t far_compare_n(FarPtr a, FarPtr b, uint16_t n) {
    return far_memory_compare(a, b, larger(smaller(n, far_length(a)), smaller(n, far_length(b))));
}

}  // namespace rig
