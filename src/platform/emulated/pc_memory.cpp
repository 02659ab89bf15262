#include "platform/emulated/pc_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/emulated/mapped_copy.h"

// The near-data window, from its linker script: the data segment's 64 KiB, then room for
// a second view of them, so that a near text running past offset FFFFh goes on at offset
// 0 as on the 8086.
extern "C" char __rig_window_start[];
extern "C" char __rig_window_used[];

namespace rig::emulated {

namespace memory_layout {
uint8_t* memory = nullptr;
uint32_t window_linear = 0;
}  // namespace memory_layout

namespace {

using memory_layout::memory;

// Where the window waits while no program is loaded: upper memory, outside the arena.
constexpr uint16_t PARKING_SEGMENT = 0xE000;

// The near data as the linker left it (relocated, not yet changed by anyone), for every
// load. Zero pages until the copy before main: only the pages it fills are ever touched.
alignas(4096) uint8_t linked_image[SEGMENT_SIZE];
// The window shows no segment yet: it holds the near data as the linker left it, until a
// program is loaded or someone asks which segment it shows.
constexpr uint32_t NOT_SHOWN = 0;
using memory_layout::window_linear;
bool memory_untouched = true;  // no boot has used the memory yet: it is all zero
uint16_t sp = STACK_TOP;

uint32_t used_bytes() { return static_cast<uint32_t>(__rig_window_used - __rig_window_start); }

// A second view at `at` of the 64 KiB of the PC's memory from `linear`: the same pages.
void alias(uint32_t linear, void* at) {
    if (mremap(memory + linear, 0, SEGMENT_SIZE, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) {
        fatal("cannot map the PC's memory");
    }
}

void show_in_window(uint32_t linear) {
    alias(linear, __rig_window_start);
    alias(linear, __rig_window_start + SEGMENT_SIZE);
    window_linear = linear;
}

// The window's bytes as a whole, statics and the padding between them alike.
void copy_window(void* to, const void* from, uint32_t count) { rig_copy_mapped(to, from, count); }

// Before main: the memory, shared so that the window and the wrap can be second views of
// it (anonymous: no host file, so no file size limit applies), and the near data as
// linked kept aside from the stack's top on (the stack is no linked data).
[[gnu::constructor]] void set_up_memory() {
    if (reinterpret_cast<uintptr_t>(__rig_window_start) % static_cast<uintptr_t>(getpagesize()) != 0) {
        fatal("the near-data window does not start on a host page");
    }
    void* mapped = mmap(nullptr, MEMORY_SIZE + SEGMENT_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) fatal("cannot map the PC's memory");
    memory = static_cast<uint8_t*>(mapped);
    alias(0, memory + MEMORY_SIZE);
    copy_window(linked_image + STACK_TOP, __rig_window_start + STACK_TOP, used_bytes() - STACK_TOP);
}

// Parked where no program is: the window's bytes as they are now go with it.
void park_window() {
    const uint32_t parking = static_cast<uint32_t>(PARKING_SEGMENT) << 4;
    copy_window(memory + parking, __rig_window_start, used_bytes());
    show_in_window(parking);
}

}  // namespace

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "emulated PC: %s\n", what);
    std::abort();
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

// A window not yet shown still holds the near data as linked, and memory no boot has used
// is still zero: the first boot of a run has nothing to clear.
void clear_memory() {
    if (memory_untouched) {
        memory_untouched = false;
        if (window_linear == NOT_SHOWN) return;
    } else if (madvise(memory, MEMORY_SIZE, MADV_REMOVE) != 0) {
        std::memset(memory, 0, MEMORY_SIZE);
    }
    show_in_window(static_cast<uint32_t>(PARKING_SEGMENT) << 4);
    load_window_image();
}

uint16_t data_segment_alignment() { return static_cast<uint16_t>(getpagesize() / 16); }

void place_window(uint16_t segment) {
    const uint32_t at = static_cast<uint32_t>(segment) << 4;
    if (at < VECTOR_TABLE_END || at + SEGMENT_SIZE > ROM_START) fatal("a data segment over the vectors or the ROM");
    if (segment % data_segment_alignment() != 0) fatal("a data segment that does not start on a host page");
    if (at != window_linear) show_in_window(at);
}

uint16_t parked_window_segment() {
    if (window_linear == NOT_SHOWN) park_window();
    return static_cast<uint16_t>(window_linear >> 4);
}
char* window_base() { return __rig_window_start; }
uint32_t window_used() { return used_bytes(); }

// As DOS reads an image from its file.
void load_window_image() {
    std::memcpy(memory + window_linear + STACK_TOP, linked_image + STACK_TOP, used_bytes() - STACK_TOP);
}

uint16_t stack_pointer() { return sp; }
void set_stack_pointer(uint16_t offset) { sp = offset; }
void reset_stack() { sp = STACK_TOP; }

// The emulated stack, for NearBuffer.
char* take_stack(uint16_t size) {
    const uint16_t rounded = static_cast<uint16_t>((size + 1u) & ~1u);
    if (sp - STACK_BOTTOM < rounded) fatal("stack overflow in the data segment");
    sp = static_cast<uint16_t>(sp - rounded);
    return __rig_window_start + sp;
}

void give_stack(uint16_t size) { sp = static_cast<uint16_t>(sp + ((size + 1u) & ~1u)); }

void keep_in_linked_image(uint16_t offset, const void* bytes, uint16_t count) {
    std::memcpy(linked_image + offset, bytes, count);
}

}  // namespace rig::emulated
