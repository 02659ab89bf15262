// The seam's segments, near pointers and far access on the emulated PC.
#include <cstdio>
#include <cstdlib>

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

char* near_stack_take(uint16_t size) { return emulated::take_stack(size); }
void near_stack_give(uint16_t size) { emulated::give_stack(size); }

}  // namespace rig::platform
