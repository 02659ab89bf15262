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

// Copies between host memory and a segment:offset, advancing the offset alone.
void copy_in(FarPtr destination, const void* source, uint32_t count);
void copy_out(void* destination, FarPtr source, uint32_t count);

// Zeroes all memory outside the window.
void clear_memory();

// The data segment window: its segment, its host bytes, and how much of it the linked
// near data occupies (statics sit above the stack, from offset 1470h).
void place_window(uint16_t segment);
uint16_t window_segment();
char* window_base();
uint32_t window_used();

inline constexpr uint16_t STACK_TOP = 0x1470;
inline constexpr uint16_t STACK_BOTTOM = 0x0C70;

// The emulated stack pointer within the data segment.
uint16_t stack_pointer();
void reset_stack();

[[noreturn]] void fatal(const char* what);

}  // namespace rig::emulated
