// The emulated PC's memory: 1 MiB, linear address = segment x 16 + offset, wrapping at
// 1 MiB as on an 8086; the image of the data segment now shown lies in the program's
// window (memory_map.h). Every access sees the same byte whichever way it comes.
#pragma once

#include <cstdint>

#include "rig/platform/emulated/os/fatal.h"
#include "rig/platform/emulated/memory_map.h"
#include "rig/platform/far_ptr.h"

namespace rig::emulated {

inline uint8_t read8(uint32_t linear) { return *byte_at(linear); }
inline void write8(uint32_t linear, uint8_t value) { *byte_at(linear) = value; }

// Runs of host memory end on 4 KiB boundaries of the PC's addresses: only a word that starts
// on the last byte of one has its two bytes apart. Inline: the arena's walks read words all the time.
inline bool word_in_one_run(uint32_t linear) { return (linear & 0xFFF) != 0xFFF; }

inline uint16_t read16(uint32_t linear) {
    if (!word_in_one_run(linear)) return static_cast<uint16_t>(read8(linear) | (read8(linear + 1) << 8));
    const uint8_t* bytes = byte_at(linear);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void write16(uint32_t linear, uint16_t value) {
    uint8_t* low = byte_at(linear);
    uint8_t* high = word_in_one_run(linear) ? low + 1 : byte_at(linear + 1);
    *low = static_cast<uint8_t>(value);
    *high = static_cast<uint8_t>(value >> 8);
}

// The host bytes behind `count` bytes from `at`, when the offset does not wrap inside them
// and they are one run of host memory; else null. Inline: every raise and every transfer
// asks.
inline uint8_t* contiguous(FarPtr at, uint32_t count) {
    if (count == 0 || at.offset + count > SEGMENT_SIZE) return nullptr;
    return run_at(at.linear(), count);
}

// Copies between host memory and a segment:offset, advancing the offset alone (past FFFFh
// on at offset 0 of the same segment).
void copy_in(FarPtr destination, const void* source, uint32_t count);
void copy_out(void* destination, FarPtr source, uint32_t count);

// `size` bytes from `at` zero again, in host pages of `page` bytes (a power of two): the
// pages wholly inside dropped, the rest written. The PC clears its memory with the host's.
void clear_bytes(uint8_t* at, uint32_t size, uintptr_t page);

// A new machine: the memory mapped at the first boot, all zero again at a later one, and
// the window holding the near data as linked, showing no segment yet.
void clear_memory();

// The vector table (0-3FFh) and the ROM area (F0000h up): no data segment is placed over
// them. Raises read the vector table directly.
inline constexpr uint32_t VECTOR_TABLE_END = 0x400;
inline constexpr uint32_t ROM_START = 0xF0000;

// The data segment: which segment the window shows. A data segment starts on 4 KiB
// (segment a multiple of `data_segment_alignment()` paragraphs), so that runs of host memory
// end on 4 KiB. Showing another segment puts the window's bytes back into the memory and
// takes the new segment's. Until a program is loaded the window shows none; asked for its
// segment then, it parks in upper memory, its bytes with it.
void place_window(uint16_t segment);
uint16_t parked_window_segment();
inline uint16_t window_segment() {
    const uint32_t linear = memory_map::window_linear;
    return linear != memory_map::NOT_SHOWN ? static_cast<uint16_t>(linear >> 4) : parked_window_segment();
}
uint16_t data_segment_alignment();
char* window_base();
// How much of the data segment a program's image takes is `window_size()`: the linked near
// data (the stack, 0-146Fh, included) and the constant texts copied in after it.
// The near data as linked, which every load puts in the window (the memory mapped for it if
// no boot has yet), the end of the part the linker placed and the end of the room the
// program's texts keep after it, both on 4 KiB. The window holds at least `end`
// bytes of the data segment from now on.
uint8_t* linked_near_data();
uint32_t linked_near_data_end();
uint32_t texts_room_end();
void extend_window(uint32_t end);

inline constexpr uint16_t STACK_TOP = 0x1470;
inline constexpr uint16_t STACK_BOTTOM = 0x0C70;

// The window shows the data segment at `segment`, which holds the near data as linked
// (statics at their initial values, BSS zero), as DOS loads an image afresh from its file
// over whatever that memory held.
void load_data_segment(uint16_t segment);

// A near pointer past the image: `offset` in a copy of the data segment as it is now, made
// twice over (a walk past FFFFh goes on at offset 0, as on the 8086) and then a zero. Writes
// through it do not reach the segment: the library only reads through such pointers (texts
// handed to the format engine).
char* copy_of_segment_from(uint16_t offset);
// The offset in the data segment of a byte of that copy, or false when `pointer` is not one.
bool offset_in_segment_copy(const void* pointer, uint16_t& offset);

// The emulated stack pointer within the data segment.
uint16_t stack_pointer();
void set_stack_pointer(uint16_t offset);
void reset_stack();
char* take_stack(uint16_t size);
void give_stack(uint16_t size);

}  // namespace rig::emulated
