#include "platform/emulated/pc_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/emulated/host_signals.h"
#include "platform/emulated/mapped_copy.h"

// From the window's linker script: where the near data with values ends, where the near
// data that is zero as linked starts (on a host page; between them lies no static), and
// where the linked near data ends (on a host page).
extern "C" char __rig_window_values[];
extern "C" char __rig_window_zero[];
extern "C" char __rig_window_used[];

namespace rig::emulated {

namespace memory_layout {
uint8_t* memory = nullptr;
// No segment at first: the window holds the near data as the linker left it, until a
// program is loaded or someone asks which segment it shows.
uint32_t window_linear = NOT_SHOWN;
}  // namespace memory_layout

namespace {

using memory_layout::memory;
using memory_layout::NOT_SHOWN;
using memory_layout::window_linear;

// Where the window waits while no program is loaded: upper memory, outside the arena.
constexpr uint16_t PARKING_SEGMENT = 0xE000;
constexpr int READ_WRITE = PROT_READ | PROT_WRITE;

// The near data as the linker left it (relocated, not yet changed by anyone), for every
// load. Zero pages until the copy before main: only the pages it fills are ever touched.
alignas(4096) uint8_t linked_image[SEGMENT_SIZE];
// The span of the bytes kept into the linked image since (the near texts) among the near
// data that is zero as linked; empty while there are none.
uint32_t kept_begin = SEGMENT_SIZE;
uint32_t kept_end = 0;
bool memory_untouched = true;  // no boot has used the memory yet: it is all zero
uint16_t sp = STACK_TOP;

// How the window holds the data segment's bytes.
// - Private pages, at first: the memory and the window are private host memory. Showing a
//   segment moves its pages out of the memory into the window, and moves them back when
//   the window shows another; meanwhile every access to them goes to the window, and
//   their place in the memory is held by pages no access may touch. A run then uses no
//   shared memory, whose every page the host makes dear. The second view cannot be made
//   of private pages, so it too is a page range no access may touch.
// - Shared pages, from the first touch of the second view on (a near text running past
//   offset FFFFh): the memory becomes shared, and the window and the second view are both
//   views of the segment's pages, which stay in the memory.
bool shared = false;

uint32_t used_bytes() { return static_cast<uint32_t>(__rig_window_used - __rig_window_start); }
uint32_t values_end() { return static_cast<uint32_t>(__rig_window_values - __rig_window_start); }
uint32_t zero_from() { return static_cast<uint32_t>(__rig_window_zero - __rig_window_start); }
char* second_view() { return __rig_window_start + SEGMENT_SIZE; }

void* map_anonymous(void* at, size_t size, int protection, int sharing) {
    const int fixed = at != nullptr ? MAP_FIXED : 0;
    void* mapped = mmap(at, size, protection, sharing | MAP_ANONYMOUS | fixed, -1, 0);
    if (mapped == MAP_FAILED) fatal("cannot map the PC's memory");
    return mapped;
}

// The pages at `from` moved to `to` (size 0: a second view of shared pages at `to`).
void remap(void* from, size_t size, void* to) {
    if (mremap(from, size, SEGMENT_SIZE, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) {
        fatal("cannot map the PC's memory");
    }
}

void show_shared(uint32_t linear) {
    remap(memory + linear, 0, __rig_window_start);
    remap(memory + linear, 0, second_view());
}

void on_segv(int signal, siginfo_t* info, void* context);
struct sigaction earlier_segv {};

// At exit, zeros that may be read: a leak checker reads all of the program's data then,
// the window's room included, and would fault on a range no access may touch.
void second_view_readable() {
    if (!shared) map_anonymous(second_view(), SEGMENT_SIZE, PROT_READ, MAP_PRIVATE | MAP_NORESERVE);
}

void show_private(uint32_t linear) {
    if (window_linear != NOT_SHOWN) {
        remap(__rig_window_start, SEGMENT_SIZE, memory + window_linear);
    } else {
        map_anonymous(second_view(), SEGMENT_SIZE, PROT_NONE, MAP_PRIVATE | MAP_NORESERVE);
        if (!take_signal(SIGSEGV, on_segv, &earlier_segv)) fatal("cannot take SIGSEGV for the second view");
        std::atexit(second_view_readable);
    }
    remap(memory + linear, SEGMENT_SIZE, __rig_window_start);
    // Held, so that no other mapping of the process lands where the pages come back to.
    map_anonymous(memory + linear, SEGMENT_SIZE, PROT_NONE, MAP_PRIVATE | MAP_NORESERVE);
}

void show_in_window(uint32_t linear) {
    if (shared) {
        show_shared(linear);
    } else {
        show_private(linear);
    }
    window_linear = linear;
}

// A copy no sanitizer watches: the window's bytes as a whole, statics and the padding
// between them alike.
void plain_copy(void* to, const void* from, uint32_t count) { rig_copy_mapped(to, from, count); }

// The pages of [from, from + size) that hold anything, copied to the same place under `to`.
void copy_present(uint8_t* to, const uint8_t* from, uint32_t size) {
    const auto page = static_cast<uint32_t>(getpagesize());
    unsigned char present[MEMORY_SIZE / 4096];
    if (size / page > sizeof present || mincore(const_cast<uint8_t*>(from), size, present) != 0) {
        plain_copy(to, from, size);
        return;
    }
    for (uint32_t i = 0; i < size / page; ++i) {
        if ((present[i] & 1) != 0) plain_copy(to + i * page, from + i * page, page);
    }
}

// From private pages to shared ones, in place: the memory's bytes copied into new shared
// memory, which then takes the memory's addresses, and the window shown from it.
void share_pages() {
    auto* pages = static_cast<uint8_t*>(map_anonymous(nullptr, MEMORY_SIZE, READ_WRITE, MAP_SHARED));
    if (window_linear == NOT_SHOWN) {
        copy_present(pages, memory, MEMORY_SIZE);
    } else {
        copy_present(pages, memory, window_linear);
        const uint32_t past = window_linear + SEGMENT_SIZE;
        copy_present(pages + past, memory + past, MEMORY_SIZE - past);
        copy_present(pages + window_linear, reinterpret_cast<uint8_t*>(__rig_window_start), SEGMENT_SIZE);
    }
    if (mremap(pages, MEMORY_SIZE, MEMORY_SIZE, MREMAP_MAYMOVE | MREMAP_FIXED, memory) == MAP_FAILED) {
        fatal("cannot map the PC's memory");
    }
    shared = true;
    if (window_linear != NOT_SHOWN) show_shared(window_linear);
}

// A touch of the second view while it is no view: the pages become shared, and the access
// is made again, now of the segment's bytes. Any other fault goes where it went before.
void on_segv(int signal, siginfo_t* info, void* context) {
    const uintptr_t into = reinterpret_cast<uintptr_t>(info->si_addr) - reinterpret_cast<uintptr_t>(second_view());
    if (!shared && window_linear != NOT_SHOWN && into < SEGMENT_SIZE) return share_pages();
    pass_on(signal, info, context, earlier_segv);
}

// Before main: the memory, and the near data with values kept aside from the stack's top
// on (the stack is no linked data).
[[gnu::constructor]] void set_up_memory() {
    if (reinterpret_cast<uintptr_t>(__rig_window_start) % static_cast<uintptr_t>(getpagesize()) != 0) {
        fatal("the near-data window does not start on a host page");
    }
    memory = static_cast<uint8_t*>(map_anonymous(nullptr, MEMORY_SIZE, READ_WRITE, MAP_PRIVATE));
    plain_copy(linked_image + STACK_TOP, __rig_window_start + STACK_TOP, values_end() - STACK_TOP);
}

// Parked where no program is: the window's bytes as they are now go with it.
void park_window() {
    const uint32_t parking = static_cast<uint32_t>(PARKING_SEGMENT) << 4;
    plain_copy(memory + parking, __rig_window_start, used_bytes());
    show_in_window(parking);
}

// All zero again, without touching the pages.
void clear_pages() {
    if (shared) {
        if (madvise(memory, MEMORY_SIZE, MADV_REMOVE) != 0) std::memset(memory, 0, MEMORY_SIZE);
        return;
    }
    // Private pages: the memory's, and the window's.
    madvise(memory, MEMORY_SIZE, MADV_DONTNEED);
    if (window_linear != NOT_SHOWN) madvise(__rig_window_start, SEGMENT_SIZE, MADV_DONTNEED);
}

}  // namespace

void share_memory() {
    if (!shared) share_pages();
}

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "emulated PC: %s\n", what);
    std::abort();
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
    } else {
        clear_pages();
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

// As DOS reads an image from its file: the near data with values copied, the pages that
// are zero as linked cleared (no page is touched for it), then what was kept among them
// since.
void load_window_image() {
    const uint32_t zero = zero_from();
    plain_copy(__rig_window_start + STACK_TOP, linked_image + STACK_TOP, values_end() - STACK_TOP);
    if (madvise(__rig_window_start + zero, used_bytes() - zero, shared ? MADV_REMOVE : MADV_DONTNEED) != 0) {
        fatal("cannot clear the near data that is zero as linked");
    }
    if (kept_end > kept_begin) plain_copy(__rig_window_start + kept_begin, linked_image + kept_begin, kept_end - kept_begin);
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
    if (offset < zero_from()) return;  // among the near data with values, which loads copy anyway
    kept_begin = std::min<uint32_t>(kept_begin, offset);
    kept_end = std::max<uint32_t>(kept_end, offset + count);
}

}  // namespace rig::emulated
