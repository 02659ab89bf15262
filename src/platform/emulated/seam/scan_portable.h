// The seam's scan on the emulated PC in its portable form, inline: the text line reader
// scans every line it reads with it, and the bytes it looks for are then constants. Thirty-
// two bytes per test, in the compiler's vector types, which each processor's own vector
// instructions carry out (or plain words where it has none); what is left over is scanned
// out of line. No load reaches past the bytes asked for. The form platform.h takes is the
// processor's (arch/, chosen by CMake), this one where it has none of its own.
#pragma once

#include <bit>
#include <cstdint>

namespace rig::platform::portable {

// The first of `count` bytes, fewer than 32, as find_first_of gives it.
uint16_t find_first_of_few(const char* bytes, uint16_t count, char a, char b, char c);

using ScanBlock = char __attribute__((vector_size(16)));

// All ones in each of the sixteen bytes at `bytes` that is `a`, `b` or `c`, else zero.
inline ScanBlock bytes_wanted(const char* bytes, char a, char b, char c) {
    ScanBlock block;
    __builtin_memcpy(&block, bytes, sizeof block);
    return static_cast<ScanBlock>((block == a) | (block == b) | (block == c));
}

// Four bits for each byte of a block of bytes_wanted, the first byte's lowest: each pair of
// bytes shifted down by four and cut to one byte, which takes one instruction or a few
// wherever there are vector instructions.
inline uint64_t wanted_nibbles(ScanBlock wanted) {
    using Pairs = uint16_t __attribute__((vector_size(16)));
    using Bytes = uint8_t __attribute__((vector_size(8)));
    const uint64_t nibbles = std::bit_cast<uint64_t>(__builtin_convertvector(std::bit_cast<Pairs>(wanted) >> 4, Bytes));
    return std::endian::native == std::endian::little ? nibbles : __builtin_bswap64(nibbles);
}

// The index of the first wanted byte of 32, given the nibbles of each half, one of which
// has one. No branch on which half holds it, which a processor would mispredict as often
// as lines' lengths vary.
inline uint32_t first_wanted(uint64_t low, uint64_t high) {
    const uint64_t past_low = -static_cast<uint64_t>(low == 0);  // all ones when the low half has none
    const uint64_t nibbles = low | (high & past_low);
    return static_cast<uint32_t>(past_low & 16) + static_cast<uint32_t>(__builtin_ctzll(nibbles)) / 4;
}

inline uint16_t find_first_of(const char* bytes, uint16_t count, char a, char b, char c) {
    const char* at = bytes;
    const char* const end = bytes + count;
    for (; end - at >= 32; at += 32) {
        const uint64_t low = wanted_nibbles(bytes_wanted(at, a, b, c));
        const uint64_t high = wanted_nibbles(bytes_wanted(at + 16, a, b, c));
        if ((low | high) != 0) return static_cast<uint16_t>(at - bytes + first_wanted(low, high));
    }
    const auto left = static_cast<uint16_t>(end - at);
    return static_cast<uint16_t>(at - bytes + find_first_of_few(at, left, a, b, c));
}

}  // namespace rig::platform::portable
