// The seam's segments, near pointers and far access on the emulated PC.
#include <cstdio>
#include <cstdlib>

#include "platform/emulated/dos/execute.h"
#include "platform/emulated/pc/memory.h"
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

// Each candidate found by the walk of far_find (one host search per run of host memory),
// then the byte after it: a search is made once per run of a program, over the
// environment, where a walk for the byte alone is as fast as any.
uint16_t far_find_pair(FarPtr at, uint8_t byte, uint16_t count) {
    uint32_t index = 0;
    while (index < count) {
        index += far_find(at.advanced(static_cast<uint16_t>(index)), byte, static_cast<uint16_t>(count - index));
        if (index == count || far_read8(at.advanced(static_cast<uint16_t>(index + 1))) == byte) break;
        index += 2;  // the byte after it is no candidate either
    }
    return static_cast<uint16_t>(index < count ? index : count);
}

char* near_stack_take(uint16_t size) { return emulated::take_stack(size); }
void near_stack_give(uint16_t size) { emulated::give_stack(size); }

}  // namespace rig::platform
