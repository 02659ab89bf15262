// The seam's scan on x86-64, inline (platform.h takes it, chosen by CMake): the portable
// form's loop (seam/scan_portable.h) with SSE2's byte mask, which every x86-64 processor
// has, in place of the portable gathering of a mask, which is a few instructions longer on
// the path out of the loop. The text line reader reads about 6% faster with it: 0.70x
// getline's throughput, 0.66x with the portable form (bench/text_line_bench.cpp).
#pragma once

#include <cstdint>

namespace rig::platform::x86_64 {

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

}  // namespace rig::platform::x86_64

namespace rig::platform {

using x86_64::find_first_of;

}  // namespace rig::platform
