#include "platform/emulated/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/near.h"
#include "platform/platform.h"

// Bounds of the window section, from the window's linker script.
extern "C" char __rig_window_start[];
extern "C" char __rig_window_used[];

namespace rig::emulated {

namespace memory_layout {

uint8_t memory[MEMORY_SIZE];
uint32_t window_linear = 0x10000;
uint8_t* const window = reinterpret_cast<uint8_t*>(__rig_window_start);

}  // namespace memory_layout

namespace {

using memory_layout::memory;
using memory_layout::window_linear;
uint16_t sp = STACK_TOP;

constexpr uint32_t wrap(uint32_t linear) { return linear & (MEMORY_SIZE - 1); }

}  // namespace

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "emulated PC: %s\n", what);
    std::abort();
}

uint8_t* byte_at(uint32_t address) {
    const uint32_t l = wrap(address);
    const uint32_t into_window = wrap(l - window_linear);
    if (into_window < WINDOW_SIZE) return reinterpret_cast<uint8_t*>(__rig_window_start) + into_window;
    return memory + l;
}

uint16_t read16(uint32_t l) { return static_cast<uint16_t>(read8(l) | (read8(l + 1) << 8)); }

void write16(uint32_t l, uint16_t value) {
    write8(l, static_cast<uint8_t>(value));
    write8(l + 1, static_cast<uint8_t>(value >> 8));
}

void copy_in(FarPtr destination, const void* source, uint32_t count) {
    const auto* s = static_cast<const uint8_t*>(source);
    if (uint8_t* span = contiguous(destination, count)) {
        std::memcpy(span, s, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) write8(destination.advanced(static_cast<uint16_t>(i)).linear(), s[i]);
}

void copy_out(void* destination, FarPtr source, uint32_t count) {
    auto* d = static_cast<uint8_t*>(destination);
    if (const uint8_t* span = contiguous(source, count)) {
        std::memcpy(d, span, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) d[i] = read8(source.advanced(static_cast<uint16_t>(i)).linear());
}

void clear_memory() { std::memset(memory, 0, sizeof memory); }

void place_window(uint16_t segment) {
    const uint32_t at = static_cast<uint32_t>(segment) << 4;
    if (at < VECTOR_TABLE_END || at + WINDOW_SIZE > ROM_START) fatal("a data segment over the vectors or the ROM");
    window_linear = at;
}
uint16_t window_segment() { return static_cast<uint16_t>(window_linear >> 4); }
char* window_base() { return __rig_window_start; }
uint32_t window_used() { return static_cast<uint32_t>(__rig_window_used - __rig_window_start); }

void reload_window_image() {
    static uint8_t linked[WINDOW_SIZE];
    static bool kept = false;
    const uint32_t used = window_used();
    if (!kept) {
        std::memcpy(linked + STACK_TOP, window_base() + STACK_TOP, used - STACK_TOP);
        kept = true;
    }
    std::memcpy(window_base() + STACK_TOP, linked + STACK_TOP, used - STACK_TOP);
}

uint16_t stack_pointer() { return sp; }
void reset_stack() { sp = STACK_TOP; }

}  // namespace rig::emulated

namespace rig::platform {

uint16_t data_segment() { return emulated::window_segment(); }

[[noreturn]] void near_pointer_outside_data_segment() {
    emulated::fatal("a near pointer outside the data segment");
}

uint8_t far_read8(FarPtr at) { return emulated::read8(at.linear()); }
void far_write8(FarPtr at, uint8_t value) { emulated::write8(at.linear(), value); }

char* near_stack_take(uint16_t size) {
    const uint16_t rounded = static_cast<uint16_t>((size + 1u) & ~1u);
    if (emulated::sp - emulated::STACK_BOTTOM < rounded) emulated::fatal("stack overflow in the data segment");
    emulated::sp = static_cast<uint16_t>(emulated::sp - rounded);
    return emulated::window_base() + emulated::sp;
}

void near_stack_give(uint16_t size) {
    emulated::sp = static_cast<uint16_t>(emulated::sp + ((size + 1u) & ~1u));
}

}  // namespace rig::platform
