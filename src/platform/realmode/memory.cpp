// Segments, near pointers and far access on the real processor. The stack and all statics
// share the data segment, so a near pointer is the plain 16-bit offset.
#include <cstdint>

#include "rig/platform/platform.h"

extern "C" char __stack_top[];

namespace rig::platform {

uint16_t data_segment() {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

uint16_t code_segment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

uint16_t image_end_segment() {
    const auto data_bytes = reinterpret_cast<uintptr_t>(__stack_top);
    return static_cast<uint16_t>(data_segment() + (data_bytes + 15) / 16);
}

// FS is never used by the compiler, so it can carry the segment of a far access.
uint8_t far_read8(FarPtr at) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(at.segment), "r"(uint32_t{at.offset})
                 : "memory");
    return value;
}

void far_write8(FarPtr at, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
                 :
                 : "r"(at.segment), "r"(uint32_t{at.offset}), "q"(value)
                 : "memory");
}

uint16_t far_find(FarPtr at, uint8_t byte, uint16_t count) {
    uint16_t index = 0;
    while (index < count && far_read8(at.advanced(index)) != byte) ++index;
    return index;
}

uint16_t far_find_pair(FarPtr at, uint8_t byte, uint16_t count) {
    uint16_t index = 0;
    for (uint8_t next = far_read8(at); index < count; ++index) {
        const uint8_t current = next;
        next = far_read8(at.advanced(static_cast<uint16_t>(index + 1)));
        if (current == byte && next == byte) break;
    }
    return index;
}

}  // namespace rig::platform
