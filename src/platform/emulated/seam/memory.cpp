// The seam's segments, near pointers and far access on the emulated PC.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <emmintrin.h>

#include "platform/emulated/dos/execute.h"
#include "platform/emulated/pc/ram.h"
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

void* near_address_past_image(uint16_t offset) { return emulated::copy_of_segment_from(offset); }

uint16_t near_offset_past_image(const void* pointer, const char* routine) {
    uint16_t offset = 0;
    if (!emulated::offset_in_segment_copy(pointer, offset)) near_pointer_outside_data_segment(pointer, routine);
    return offset;
}

namespace {

// One bit for each of the 16 (or 64) bytes at `bytes` that is `pattern`'s byte, the first
// byte's lowest.
uint64_t matches_in_16(const uint8_t* bytes, __m128i pattern) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
}

uint64_t matches_in_64(const uint8_t* bytes, __m128i pattern) {
    return matches_in_16(bytes, pattern) | matches_in_16(bytes + 16, pattern) << 16 |
           matches_in_16(bytes + 32, pattern) << 32 | matches_in_16(bytes + 48, pattern) << 48;
}

}  // namespace

// Sixty-four candidates at a time, each byte loaded once, while they lie in one run of host
// memory before the offset wraps: a pair ends at a match whose byte before matches too, the
// byte before a block's first carried over from the block before. The rest one by one,
// the byte after the last candidate among them.
uint16_t far_find_pair(FarPtr at, uint8_t byte, uint16_t count) {
    const uint32_t wanted = std::min<uint32_t>(count, emulated::SEGMENT_SIZE - at.offset);
    const uint32_t linear = at.linear() & (emulated::MEMORY_SIZE - 1);
    const uint32_t whole_blocks = emulated::run_length(linear, wanted) / 64 * 64;
    const uint8_t* run = emulated::byte_at(linear);
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(byte));
    uint64_t carried = 0;  // 1 when the byte before the block matches
    uint32_t index = 0;
    for (; index < whole_blocks; index += 64) {
        const uint64_t matches = matches_in_64(run + index, pattern);
        if (const uint64_t seconds = matches & (matches << 1 | carried)) {
            return static_cast<uint16_t>(index + static_cast<uint32_t>(__builtin_ctzll(seconds)) - 1);
        }
        carried = matches >> 63;
    }
    // A match on the last byte of the blocks may begin a pair.
    index -= static_cast<uint32_t>(carried);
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
