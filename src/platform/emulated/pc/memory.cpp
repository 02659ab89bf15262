#include "platform/emulated/pc/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/emulated/linux/signals.h"
#include "platform/emulated/linux/mapped_copy.h"

// From the window's linker script: where the near data with values ends, where the near
// data that is zero as linked starts (on a host page; between them lies no static), and
// where the linked near data ends (on a host page).
extern "C" char __rig_window_values[];
extern "C" char __rig_window_zero[];
extern "C" char __rig_window_used[];
// Set by the linker when the program is loaded by a dynamic loader, which may change near
// data as it relocates it; absent from a static program, whose file holds the near data
// exactly as it runs.
extern "C" [[gnu::weak]] const char _DYNAMIC[];

namespace rig::emulated {

namespace {
// The PC's 1 MiB: zero data of the program, so no mapping need be made for it.
alignas(4096) uint8_t pc_bytes[MEMORY_SIZE];
// Writable data the window's linker script places after the second view's room, so that
// the program's zero data there lies in a segment its file maps (as tools that read a
// program's symbols expect). Nothing reads it.
[[gnu::section("rig_window_after"), gnu::used]] uint8_t after_the_room = 1;
}  // namespace

namespace memory_layout {
uint8_t* const memory = pc_bytes;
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
constexpr uint32_t PARKING = static_cast<uint32_t>(PARKING_SEGMENT) << 4;
constexpr uint32_t PAGE = 4096;
constexpr int READ_WRITE = PROT_READ | PROT_WRITE;

// The near data with values as linked (relocated, not yet changed by anyone), for loads
// that cannot have it from the program's own pages. Zero pages until it is taken: only the
// pages it fills are ever touched.
alignas(4096) uint8_t linked_image[SEGMENT_SIZE];
// The span of the bytes kept into the linked image since (the near texts) among the near
// data that is zero as linked; empty while there are none.
uint32_t kept_begin = SEGMENT_SIZE;
uint32_t kept_end = 0;
bool memory_untouched = true;  // no boot has used the memory yet: it is all zero
uint16_t sp = STACK_TOP;

// How the window holds the data segment's bytes.
// - The program's own pages, at first: the window is the near data as the program was
//   loaded, and while the memory's pages for the segment it shows hold nothing, they are
//   the segment's pages. A load into such a segment (or parking there) needs no page moved.
// - Private pages moved from the memory: showing a segment moves its pages into the
//   window, and moves them back when the window shows another; meanwhile their place in
//   the memory is held by pages no access may write. Every access to the shown segment
//   goes to the window either way. A run then uses no shared memory, whose every page the
//   host makes dear.
// - Shared pages, from the first touch of the second view on (a near text running past
//   offset FFFFh): the memory becomes shared, and the window and the second view are both
//   views of the segment's pages, which stay in the memory.
// The second view's room lies outside the program's mappings; it is held by pages no
// access may touch until it becomes a view.
bool own_pages = true;
bool shared = false;
bool second_view_held = false;

uint32_t used_bytes() { return static_cast<uint32_t>(__rig_window_used - __rig_window_start); }
uint32_t values_end() { return static_cast<uint32_t>(__rig_window_values - __rig_window_start); }
uint32_t zero_from() { return static_cast<uint32_t>(__rig_window_zero - __rig_window_start); }
char* second_view() { return __rig_window_start + SEGMENT_SIZE; }
// The first page with near data with values (the stack's top shares it).
uint32_t values_page() { return STACK_TOP / PAGE * PAGE; }

// The program's own pages give the near data with values as linked once their changes are
// dropped: its file holds them as they run.
bool own_pages_as_linked() { return _DYNAMIC == nullptr; }

void* map_anonymous(void* at, size_t size, int protection, int flags) {
    void* mapped = mmap(at, size, protection, flags | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED || (at != nullptr && mapped != at)) fatal("cannot map the PC's memory");
    return mapped;
}

// The pages at `from` moved to `to` (size 0: a second view of shared pages at `to`).
void remap(void* from, size_t size, void* to) {
    if (mremap(from, size, SEGMENT_SIZE, MREMAP_MAYMOVE | MREMAP_FIXED, to) == MAP_FAILED) {
        fatal("cannot map the PC's memory");
    }
}

// The pages of [at, at + size) hold nothing again: zero, or the program's file's bytes.
void drop_pages(void* at, uint32_t size) {
    if (size != 0 && madvise(at, size, shared ? MADV_REMOVE : MADV_DONTNEED) != 0) {
        fatal("cannot clear the PC's memory");
    }
}

void show_shared(uint32_t linear) {
    remap(memory + linear, 0, __rig_window_start);
    remap(memory + linear, 0, second_view());
}

void on_segv(int signal, siginfo_t* info, void* context);
struct sigaction earlier_segv {};

// At the first show: the second view's room held, and its first touch caught.
void hold_second_view() {
    if (second_view_held) return;
    second_view_held = true;
    map_anonymous(second_view(), SEGMENT_SIZE, PROT_NONE, MAP_PRIVATE | MAP_NORESERVE | MAP_FIXED_NOREPLACE);
    if (!take_signal(SIGSEGV, on_segv, &earlier_segv)) fatal("cannot take SIGSEGV for the second view");
}

// A copy no sanitizer watches: the window's bytes as a whole, statics and the padding
// between them alike.
void plain_copy(void* to, const void* from, uint32_t count) { rig_copy_mapped(to, from, count); }

// The pages of [from, from + size) that hold anything, copied to the same place under `to`.
void copy_present(uint8_t* to, const uint8_t* from, uint32_t size) {
    unsigned char present[MEMORY_SIZE / PAGE];
    if (size / PAGE > sizeof present || mincore(const_cast<uint8_t*>(from), size, present) != 0) {
        plain_copy(to, from, size);
        return;
    }
    for (uint32_t i = 0; i < size / PAGE; ++i) {
        if ((present[i] & 1) != 0) plain_copy(to + i * PAGE, from + i * PAGE, PAGE);
    }
}

// Whether the memory's own (private) pages for the segment at `linear` hold nothing: no
// access has touched them (every access to a segment the window shows goes to the window).
bool holds_nothing(uint32_t linear) {
    unsigned char present[SEGMENT_SIZE / PAGE];
    if (mincore(memory + linear, SEGMENT_SIZE, present) != 0) return false;
    for (const unsigned char page : present) {
        if ((page & 1) != 0) return false;
    }
    return true;
}

// The near data with values as linked, into the linked image, before the program's own
// pages leave the window: with their changes dropped they show it again, and the changes,
// kept aside meanwhile, are put back.
void take_linked_image() {
    if (!own_pages || !own_pages_as_linked()) return;  // taken already, or before main
    static uint8_t changed[SEGMENT_SIZE];
    const uint32_t first = values_page();
    const uint32_t end = zero_from();
    plain_copy(changed, __rig_window_start + first, end - first);
    drop_pages(__rig_window_start + first, end - first);
    plain_copy(linked_image + STACK_TOP, __rig_window_start + STACK_TOP, values_end() - STACK_TOP);
    plain_copy(__rig_window_start + first, changed, end - first);
}

// The program's own pages leave the window for the memory's: what they hold goes into the
// memory's pages for the segment they showed.
void leave_own_pages() {
    take_linked_image();
    if (window_linear != NOT_SHOWN) copy_present(memory + window_linear, reinterpret_cast<uint8_t*>(__rig_window_start), SEGMENT_SIZE);
    own_pages = false;
}

void show_private(uint32_t linear) {
    hold_second_view();
    if (own_pages) {
        leave_own_pages();
    } else if (window_linear != NOT_SHOWN) {
        remap(__rig_window_start, SEGMENT_SIZE, memory + window_linear);
    }
    remap(memory + linear, SEGMENT_SIZE, __rig_window_start);
    // Held, so that no other mapping of the process lands where the pages come back to;
    // readable, as a leak checker reads all of a program's data (this is some) at its exit.
    map_anonymous(memory + linear, SEGMENT_SIZE, PROT_READ, MAP_PRIVATE | MAP_NORESERVE | MAP_FIXED);
}

void show_in_window(uint32_t linear) {
    if (shared) {
        show_shared(linear);
    } else {
        show_private(linear);
    }
    window_linear = linear;
}

// The window shows the segment at `linear` with the bytes it holds now, as the segment's.
// The program's own pages, showing no segment yet, stay where they are while the memory's
// hold nothing there. (Once they show one, its bytes lie at the offsets of its own: a next
// segment, which may overlap it, has its bytes moved in.)
void show_with_window_bytes(uint32_t linear) {
    if (linear == window_linear) return;
    if (own_pages && window_linear == NOT_SHOWN && holds_nothing(linear)) {
        hold_second_view();
        window_linear = linear;
        return;
    }
    if (window_linear == NOT_SHOWN) plain_copy(memory + linear, __rig_window_start, used_bytes());
    show_in_window(linear);
}

// From private pages to shared ones, in place: the memory's bytes copied into new shared
// memory, which then takes the memory's addresses, and the window shown from it.
void share_pages() {
    take_linked_image();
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
    own_pages = false;
    if (window_linear != NOT_SHOWN) {
        hold_second_view();
        show_shared(window_linear);
    }
}

// A touch of the second view while it is no view: the pages become shared, and the access
// is made again, now of the segment's bytes. Any other fault goes where it went before.
void on_segv(int signal, siginfo_t* info, void* context) {
    const uintptr_t into = reinterpret_cast<uintptr_t>(info->si_addr) - reinterpret_cast<uintptr_t>(second_view());
    if (!shared && window_linear != NOT_SHOWN && into < SEGMENT_SIZE) return share_pages();
    pass_on(signal, info, context, earlier_segv);
}

// Before main: a program whose loader may have changed its near data keeps it aside now,
// from the stack's top on (the stack is no linked data).
[[gnu::constructor]] void set_up_memory() {
    if (getpagesize() != PAGE) fatal("host pages are not of 4 KiB");
    if (reinterpret_cast<uintptr_t>(__rig_window_start) % PAGE != 0) fatal("the near-data window does not start on a host page");
    if (!own_pages_as_linked()) plain_copy(linked_image + STACK_TOP, __rig_window_start + STACK_TOP, values_end() - STACK_TOP);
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

// As DOS reads an image from its file: the near data with values as linked, the pages that
// are zero as linked cleared (no page is touched for it), then what was kept among them
// since. The program's own pages have it with their changes dropped.
void load_image() {
    const uint32_t zero = zero_from();
    if (own_pages && own_pages_as_linked()) {
        drop_pages(__rig_window_start + values_page(), used_bytes() - values_page());
    } else {
        plain_copy(__rig_window_start + STACK_TOP, linked_image + STACK_TOP, values_end() - STACK_TOP);
        drop_pages(__rig_window_start + zero, used_bytes() - zero);
    }
    if (kept_end > kept_begin) plain_copy(__rig_window_start + kept_begin, linked_image + kept_begin, kept_end - kept_begin);
}

void check_data_segment(uint16_t segment) {
    const uint32_t at = static_cast<uint32_t>(segment) << 4;
    if (at < VECTOR_TABLE_END || at + SEGMENT_SIZE > ROM_START) fatal("a data segment over the vectors or the ROM");
    if (at % PAGE != 0) fatal("a data segment that does not start on a host page");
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
        if (own_pages) window_linear = NOT_SHOWN;  // its bytes, dropped with the rest, are no segment's
    }
    show_with_window_bytes(PARKING);
    load_image();
}

uint16_t data_segment_alignment() { return PAGE / 16; }

void place_window(uint16_t segment) {
    check_data_segment(segment);
    const uint32_t at = static_cast<uint32_t>(segment) << 4;
    if (at != window_linear) show_in_window(at);
}

// Parked where no program is: the window's bytes as they are now go with it.
uint16_t parked_window_segment() {
    if (window_linear == NOT_SHOWN) show_with_window_bytes(PARKING);
    return static_cast<uint16_t>(window_linear >> 4);
}
char* window_base() { return __rig_window_start; }
uint32_t window_used() { return used_bytes(); }

void load_data_segment(uint16_t segment) {
    check_data_segment(segment);
    show_with_window_bytes(static_cast<uint32_t>(segment) << 4);
    load_image();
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
    if (offset < zero_from()) fatal("near data kept among the statics with values");
    std::memcpy(linked_image + offset, bytes, count);
    kept_begin = std::min<uint32_t>(kept_begin, offset);
    kept_end = std::max<uint32_t>(kept_end, offset + count);
}

}  // namespace rig::emulated
