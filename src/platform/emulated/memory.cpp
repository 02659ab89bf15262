// The seam's segments, near pointers and far access on the emulated PC.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <emmintrin.h>

#include "platform/emulated/dos_execute.h"
#include "platform/emulated/pc_memory.h"
#include "platform/near.h"
#include "platform/platform.h"

namespace rig::platform {

uint16_t data_segment() { return emulated::window_segment(); }

uint16_t code_segment() { return emulated::current_process().code; }
uint16_t image_end_segment() { return emulated::current_process().image_end; }

[[noreturn]] void near_pointer_outside_data_segment(const void* pointer, const char* routine) {
    std::fprintf(stderr,
                 "librig: %s was handed %p, which is not in the data segment. Hand the library only "
                 "near data: the library's own statics and texts, statics marked RIG_NEAR or "
                 "RIG_NEAR_CONST, texts made with near_text<\"...\">(), buffers made with NearBuffer "
                 "(platform/near.h).\n",
                 routine, pointer);
    std::abort();
}

// Sixteen candidates at a time while the bytes they need lie in one run of host memory
// before the offset wraps, the rest one by one.
uint16_t far_find_pair(FarPtr at, uint8_t byte, uint16_t count) {
    const uint32_t before_wrap = emulated::SEGMENT_SIZE - at.offset;
    // Candidates index to index + 15 need bytes up to index + 16.
    const uint32_t wanted = std::min<uint32_t>(count, before_wrap - 1) / 16 * 16;
    const uint32_t linear = at.linear() & (emulated::MEMORY_SIZE - 1);
    const uint32_t whole_runs = (emulated::run_length(linear, wanted + 1) - 1) / 16 * 16;
    const uint8_t* run = emulated::byte_at(linear);
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(byte));
    uint32_t index = 0;
    for (; index < whole_runs; index += 16) {
        const __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run + index)), pattern);
        const __m128i second = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run + index + 1)), pattern);
        if (const int both = _mm_movemask_epi8(_mm_and_si128(first, second))) return static_cast<uint16_t>(index + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(both))));
    }
    for (; index < count; ++index) {
        if (far_read8(at.advanced(static_cast<uint16_t>(index))) == byte &&
            far_read8(at.advanced(static_cast<uint16_t>(index + 1))) == byte) {
            break;
        }
    }
    return static_cast<uint16_t>(index);
}

char* near_stack_take(uint16_t size) { return emulated::take_stack(size); }
void near_stack_give(uint16_t size) { emulated::give_stack(size); }

}  // namespace rig::platform
