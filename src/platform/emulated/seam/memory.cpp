// The seam's segments, near pointers and far access on the emulated PC.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/emulated/seam/scan_portable.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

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

using portable::ScanBlock;

// All ones in each of the sixteen bytes at `bytes` that is `byte`, as is the byte after it.
inline ScanBlock pairs_starting(const char* bytes, char byte) {
    ScanBlock here;
    ScanBlock next;
    __builtin_memcpy(&here, bytes, sizeof here);
    __builtin_memcpy(&next, bytes + 1, sizeof next);
    return static_cast<ScanBlock>((here == byte) & (next == byte));
}

}  // namespace

// Sixty-four candidates at a time, in the compiler's vector types (as the portable scan),
// while they and the byte after each lie in one run of host memory before the offset wraps:
// each block compared where it lies and one byte on. The rest one by one. (A walk from one
// byte found to the next costs several times as much over an environment's many NULs.)
uint16_t far_find_pair(FarPtr at, uint8_t byte, uint16_t count) {
    const uint32_t wanted = std::min<uint32_t>(count, emulated::SEGMENT_SIZE - at.offset);
    const uint32_t linear = at.linear() & (emulated::MEMORY_SIZE - 1);
    const uint32_t in_run = emulated::run_length(linear, wanted);
    const uint32_t whole_blocks = in_run == 0 ? 0 : (in_run - 1) / 64 * 64;  // the byte after them in the run too
    const char* run = reinterpret_cast<const char*>(emulated::byte_at(linear));
    const auto wanted_byte = static_cast<char>(byte);
    uint32_t index = 0;
    for (; index < whole_blocks; index += 64) {
        const ScanBlock pairs[4] = {pairs_starting(run + index, wanted_byte), pairs_starting(run + index + 16, wanted_byte),
                                    pairs_starting(run + index + 32, wanted_byte), pairs_starting(run + index + 48, wanted_byte)};
        if (portable::wanted_nibbles(pairs[0] | pairs[1] | pairs[2] | pairs[3]) == 0) continue;
        for (uint32_t block = 0;; ++block) {
            if (const uint64_t nibbles = portable::wanted_nibbles(pairs[block])) {
                return static_cast<uint16_t>(index + block * 16 + static_cast<uint32_t>(__builtin_ctzll(nibbles)) / 4);
            }
        }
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
