// The emulated PC's memory: 1 MiB, linear address = segment x 16 + offset, wrapping at
// 1 MiB as on an 8086. The data segment is a 64 KiB window of host memory in which the
// system's near data lives; every access through these functions sees it at its linear
// address, so any segment:offset pair that names a byte of it reaches the same byte.
#pragma once

#include <cstdint>

#include "platform/far_ptr.h"

namespace rig::emulated {

inline constexpr uint32_t MEMORY_SIZE = 0x100000;
inline constexpr uint32_t WINDOW_SIZE = 0x10000;

uint8_t* byte_at(uint32_t linear);

inline uint8_t read8(uint32_t linear) { return *byte_at(linear); }
inline void write8(uint32_t linear, uint8_t value) { *byte_at(linear) = value; }
uint16_t read16(uint32_t linear);
void write16(uint32_t linear, uint16_t value);

inline uint32_t linear(FarPtr at) { return at.linear(); }

// The memory outside the window and where the window lies; for contiguous() alone.
namespace memory_layout {
extern uint8_t memory[MEMORY_SIZE];
extern uint32_t window_linear;
extern uint8_t* const window;
}  // namespace memory_layout

// The host bytes behind `count` bytes from `at`, when they lie in one piece of host memory
// (no wrap of the offset, no edge of the data segment window inside); else null. Inline:
// every raise and every transfer asks.
inline uint8_t* contiguous(FarPtr at, uint32_t count) {
    using namespace memory_layout;
    if (count == 0 || at.offset + count > WINDOW_SIZE) return nullptr;
    const uint32_t l = at.linear() & (MEMORY_SIZE - 1);
    const uint32_t into_window = (l - window_linear) & (MEMORY_SIZE - 1);
    if (into_window < WINDOW_SIZE) return into_window + count > WINDOW_SIZE ? nullptr : window + into_window;
    // Plain memory: neither the 1 MiB wrap nor the window's first byte may fall inside.
    if (l + count > MEMORY_SIZE || ((window_linear - l) & (MEMORY_SIZE - 1)) < count) return nullptr;
    return memory + l;
}

// Copies between host memory and a segment:offset, advancing the offset alone.
void copy_in(FarPtr destination, const void* source, uint32_t count);
void copy_out(void* destination, FarPtr source, uint32_t count);

// Zeroes all memory outside the window.
void clear_memory();

// The vector table (0-3FFh) and the ROM area (F0000h up) lie in plain memory, always: the
// data segment window is never placed over them. Raises read the vector table directly.
inline constexpr uint32_t VECTOR_TABLE_END = 0x400;
inline constexpr uint32_t ROM_START = 0xF0000;

// The data segment window: its segment, its host bytes, and how much of it the linked
// near data occupies (statics sit above the stack, from offset 1470h).
void place_window(uint16_t segment);
uint16_t window_segment();
char* window_base();
uint32_t window_used();

inline constexpr uint16_t STACK_TOP = 0x1470;
inline constexpr uint16_t STACK_BOTTOM = 0x0C70;

// Puts the near data back as linked, as a program's image is loaded afresh from its file:
// statics at their initial values, BSS zero. The first call keeps that image.
void reload_window_image();

// The emulated stack pointer within the data segment.
uint16_t stack_pointer();
void reset_stack();

[[noreturn]] void fatal(const char* what);

}  // namespace rig::emulated
