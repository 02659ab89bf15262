// Scanning near data on the emulated PC: sixteen bytes per test (SSE2, which every x86-64
// processor has). No load reaches past the bytes asked for: the last few lie in a block
// that overlaps the one before it, or are tested one by one when there are fewer than 16.
#include <cstddef>
#include <emmintrin.h>

#include "platform/platform.h"

namespace rig::platform {

namespace {

constexpr size_t BLOCK = 16;

struct Wanted {
    __m128i a, b, c;
};

// One bit for each of the sixteen bytes at `bytes` that is wanted, the first byte's lowest.
uint32_t matches(const char* bytes, const Wanted& wanted) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(block, wanted.a), _mm_cmpeq_epi8(block, wanted.b));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(either, _mm_cmpeq_epi8(block, wanted.c))));
}

// Fewer than sixteen bytes, one by one; apart, so that the common scan stays small.
[[gnu::noinline]] uint16_t find_in_few(const char* bytes, uint16_t count, char a, char b, char c) {
    uint16_t at = 0;
    while (at != count && bytes[at] != a && bytes[at] != b && bytes[at] != c) ++at;
    return at;
}

}  // namespace

uint16_t find_first_of(const char* bytes, uint16_t count, char a, char b, char c) {
    if (count < BLOCK) return find_in_few(bytes, count, a, b, c);
    const Wanted wanted{_mm_set1_epi8(a), _mm_set1_epi8(b), _mm_set1_epi8(c)};
    const char* at = bytes;
    const char* const end = bytes + count;
    // Two blocks per test: most lines are longer than one.
    for (; end - at >= static_cast<ptrdiff_t>(2 * BLOCK); at += 2 * BLOCK) {
        const uint32_t bits = matches(at, wanted) | matches(at + BLOCK, wanted) << BLOCK;
        if (bits != 0) return static_cast<uint16_t>(at - bytes + __builtin_ctz(bits));
    }
    if (end - at >= static_cast<ptrdiff_t>(BLOCK)) {
        if (const uint32_t bits = matches(at, wanted)) return static_cast<uint16_t>(at - bytes + __builtin_ctz(bits));
        at += BLOCK;
    }
    if (at == end) return count;
    // The last sixteen bytes, the first of them tested already.
    const uint32_t bits = matches(end - BLOCK, wanted) >> (BLOCK - static_cast<size_t>(end - at));
    return bits != 0 ? static_cast<uint16_t>(at - bytes + __builtin_ctz(bits)) : count;
}

}  // namespace rig::platform
