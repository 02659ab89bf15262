// The seam's scan on the emulated PC, inline (platform.h includes it): the text line reader
// scans every line it reads with it, and the bytes it looks for are then constants. Thirty-
// two bytes per test, in the compiler's vector types (SSE2, which every x86-64 processor
// has); what is left over is scanned out of line. No load reaches past the bytes asked for.
#pragma once

#include <cstdint>

namespace rig::platform {

// The first of `count` bytes, fewer than 32, as find_first_of gives it.
uint16_t find_first_of_few(const char* bytes, uint16_t count, char a, char b, char c);

// One bit for each of the sixteen bytes at `bytes` that is `a`, `b` or `c`, the first
// byte's lowest.
inline uint32_t bytes_wanted(const char* bytes, char a, char b, char c) {
    using Block = char __attribute__((vector_size(16)));
    Block block;
    __builtin_memcpy(&block, bytes, sizeof block);
    const Block hits = static_cast<Block>((block == a) | (block == b) | (block == c));
    return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(hits));
}

inline uint16_t find_first_of(const char* bytes, uint16_t count, char a, char b, char c) {
    const char* at = bytes;
    const char* const end = bytes + count;
    for (; end - at >= 32; at += 32) {
        const uint32_t bits = bytes_wanted(at, a, b, c) | bytes_wanted(at + 16, a, b, c) << 16;
        if (bits != 0) return static_cast<uint16_t>(at - bytes + __builtin_ctz(bits));
    }
    const auto left = static_cast<uint16_t>(end - at);
    return static_cast<uint16_t>(at - bytes + find_first_of_few(at, left, a, b, c));
}

}  // namespace rig::platform
