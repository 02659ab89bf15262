#include "rig/platform/emulated/pc/ram.h"

#include <cstring>

#include "rig/platform/emulated/os/mappings.h"
#include "rig/platform/emulated/os/mapped_copy.h"

// From the window's linker script: where the near data with values ends, where the near
// data that is zero as linked starts (on 4 KiB; between them lies no static), where the
// linked near data ends and where the room the program's texts keep ends (both on 4 KiB).
extern "C" char __rig_window_values[];
extern "C" char __rig_window_zero[];
extern "C" char __rig_window_used[];
extern "C" char __rig_window_end[];

namespace rig::emulated {

namespace memory_map {
uint8_t* memory = nullptr;
uint32_t window_linear = NOT_SHOWN;
uint32_t window_bytes = 0;
}  // namespace memory_map

namespace {

using memory_map::memory;
using memory_map::NOT_SHOWN;
using memory_map::window_bytes;
using memory_map::window_linear;

// The grain of the PC's runs of host memory: the window holds whole ones, and a data segment
// starts on one (so that a run ends only where a grain does). 4 KiB whatever the host's
// pages are; only dropping pages asks for the host's.
constexpr uint32_t PAGE = 4096;
// Where the window waits while no program is loaded: upper memory, outside the arena.
constexpr uint32_t PARKING = 0xE0000;

// One host mapping, made at the first boot: the PC's 1 MiB, then the near data with values
// as linked (what every load puts in the window), then the copy that near pointers past the
// image read (twice round the segment, and a page of zeros that ends any text in it).
constexpr uint32_t LINKED_IMAGE = MEMORY_SIZE;
constexpr uint32_t SEGMENT_COPY = LINKED_IMAGE + SEGMENT_SIZE;
constexpr uint32_t SEGMENT_COPY_SIZE = 2 * SEGMENT_SIZE;
constexpr uint32_t MAPPING_SIZE = SEGMENT_COPY + SEGMENT_COPY_SIZE + PAGE;

uint16_t sp = STACK_TOP;

char* window() { return __rig_window_start; }
uint32_t values_end() { return static_cast<uint32_t>(__rig_window_values - __rig_window_start); }
uint32_t zero_from() { return static_cast<uint32_t>(__rig_window_zero - __rig_window_start); }
uint32_t linked_end() { return static_cast<uint32_t>(__rig_window_used - __rig_window_start); }

// A copy no sanitizer watches: the window's bytes as a whole, statics and the padding
// between them alike.
void plain_copy(void* to, const void* from, uint32_t count) { os::copy_unwatched(to, from, count); }

uintptr_t host_page = 0;  // the host's page size, asked at the first boot

}  // namespace

// The host pages wholly inside dropped, without touching them, which leaves them zero; the
// bytes of a page partly inside written.
void clear_bytes(uint8_t* at, uint32_t size, uintptr_t page) {
    const auto start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t first = (start + page - 1) & ~(page - 1);
    const uintptr_t last = (start + size) & ~(page - 1);
    if (first >= last) {
        std::memset(at, 0, size);
        return;
    }
    if (!os::drop_host_pages(reinterpret_cast<void*>(first), last - first)) os::fatal("cannot clear the PC's memory");
    std::memset(at, 0, first - start);
    std::memset(reinterpret_cast<void*>(last), 0, start + size - last);
}

namespace {

// [at, at + size) zero again.
void drop_pages(void* at, uint32_t size) { clear_bytes(static_cast<uint8_t*>(at), size, host_page); }

void map_memory() {
    const size_t page = os::host_page_size();
    if (page == 0) os::fatal("the host tells no page size");
    host_page = page;
    if (reinterpret_cast<uintptr_t>(window()) % PAGE != 0) os::fatal("the near-data window does not start on 4 KiB");
    memory = static_cast<uint8_t*>(os::host_pages(MAPPING_SIZE, "no host memory for the PC's 1 MiB"));
    // The near data with values as it is now (before any program changed it), kept for loads
    // from the linked image's start (the texts copied in since lie at their own offsets,
    // past the linked near data).
    plain_copy(memory + LINKED_IMAGE, window() + STACK_TOP, values_end() - STACK_TOP);
}

// As DOS reads an image from its file: the near data with values as linked, what is zero as
// linked cleared, and the texts copied in since.
void load_image() {
    plain_copy(window() + STACK_TOP, memory + LINKED_IMAGE, values_end() - STACK_TOP);
    drop_pages(window() + zero_from(), linked_end() - zero_from());
    plain_copy(window() + linked_end(), memory + LINKED_IMAGE + linked_end(), window_size() - linked_end());
}

// The window's bytes back in the memory, where the segment it shows has them.
void put_window_back() {
    if (window_linear != NOT_SHOWN) plain_copy(memory + window_linear, window(), window_size());
}

// Before any other initialiser of the program: the near texts of a program take their
// places before main, and near pointers work from the start.
[[gnu::constructor(101)]] void size_the_window() { window_bytes = linked_end(); }

void check_data_segment(uint32_t linear) {
    if (linear < VECTOR_TABLE_END || linear + SEGMENT_SIZE > ROM_START) os::fatal("a data segment over the vectors or the ROM");
    if (linear % PAGE != 0) os::fatal("a data segment that does not start on 4 KiB");
}

}  // namespace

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

void clear_memory() {
    if (memory == nullptr) {
        map_memory();
    } else {
        drop_pages(memory, MEMORY_SIZE);
        load_image();
    }
    window_linear = NOT_SHOWN;  // its bytes, as linked, are no segment's yet
}

uint16_t data_segment_alignment() { return PAGE / 16; }

void place_window(uint16_t segment) {
    const uint32_t linear = static_cast<uint32_t>(segment) << 4;
    if (linear == window_linear) return;
    check_data_segment(linear);
    put_window_back();
    plain_copy(window(), memory + linear, window_size());
    window_linear = linear;
}

// Parked where no program is: the window's bytes as they are now go with it.
uint16_t parked_window_segment() {
    if (window_linear == NOT_SHOWN) window_linear = PARKING;
    return static_cast<uint16_t>(window_linear >> 4);
}

char* window_base() { return window(); }

// The image is the file's; the stack and below it hold what they held, as a stack does.
void load_data_segment(uint16_t segment) {
    const uint32_t linear = static_cast<uint32_t>(segment) << 4;
    check_data_segment(linear);
    if (linear != window_linear) {
        put_window_back();
        window_linear = linear;
    }
    load_image();
}

uint8_t* linked_near_data() {
    if (memory == nullptr) map_memory();
    return memory + LINKED_IMAGE;
}

uint32_t linked_near_data_end() { return linked_end(); }  // the texts' room starts there

uint32_t texts_room_end() { return static_cast<uint32_t>(__rig_window_end - __rig_window_start); }

void extend_window(uint32_t end) {
    const uint32_t pages = (end + PAGE - 1) / PAGE * PAGE;
    if (pages > texts_room_end()) os::fatal("the window grown past the room its link kept");
    if (pages > window_bytes) window_bytes = pages;
}

char* copy_of_segment_from(uint16_t offset) {
    uint8_t* copy = memory + SEGMENT_COPY;
    // By runs, plainly: the window's part holds the padding between statics too.
    for_each_run(static_cast<uint32_t>(window_segment()) << 4, SEGMENT_SIZE, [copy](const uint8_t* bytes, uint32_t before, uint32_t run) {
        plain_copy(copy + before, bytes, run);
        return true;
    });
    std::memcpy(copy + SEGMENT_SIZE, copy, SEGMENT_SIZE);
    return reinterpret_cast<char*>(copy + offset);
}

bool offset_in_segment_copy(const void* pointer, uint16_t& offset) {
    if (memory == nullptr) return false;
    const uintptr_t into = reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(memory + SEGMENT_COPY);
    if (into >= SEGMENT_COPY_SIZE) return false;
    offset = static_cast<uint16_t>(into);
    return true;
}

uint16_t stack_pointer() { return sp; }
void set_stack_pointer(uint16_t offset) { sp = offset; }
void reset_stack() { sp = STACK_TOP; }

// The emulated stack, for NearBuffer.
char* take_stack(uint16_t size) {
    const uint16_t rounded = static_cast<uint16_t>((size + 1u) & ~1u);
    if (sp - STACK_BOTTOM < rounded) os::fatal("stack overflow in the data segment");
    sp = static_cast<uint16_t>(sp - rounded);
    return window() + sp;
}

void give_stack(uint16_t size) { sp = static_cast<uint16_t>(sp + ((size + 1u) & ~1u)); }

}  // namespace rig::emulated
