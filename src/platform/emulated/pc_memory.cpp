#include "platform/emulated/pc_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/emulated/descriptors.h"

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

// The host file behind the PC: its memory, then the near data as linked.
constexpr off_t IMAGE_AT = MEMORY_SIZE;
constexpr off_t FILE_SIZE = MEMORY_SIZE + SEGMENT_SIZE;
// Where the window waits while no program is loaded: upper memory, outside the arena.
constexpr uint16_t PARKING_SEGMENT = 0xE000;

int memory_fd = -1;
uint8_t* linked_image = nullptr;
// The window shows no segment yet: it holds the near data as the linker left it, until a
// program is loaded or someone asks which segment it shows.
constexpr uint32_t NOT_SHOWN = 0;
using memory_layout::window_linear;
bool memory_untouched = true;  // no boot has used the memory yet: it is all zero
uint16_t sp = STACK_TOP;

uint32_t used_bytes() { return static_cast<uint32_t>(__rig_window_used - __rig_window_start); }

int open_memory_file() {
    int fd = memfd_create("rig-pc-memory", MFD_CLOEXEC);
    if (fd < 0) {
        char name[] = "/tmp/rig-pc-XXXXXX";
        fd = mkostemp(name, O_CLOEXEC);
        if (fd >= 0) unlink(name);
    }
    fd = above_standard(fd);
    if (fd < 0 || ftruncate(fd, FILE_SIZE) != 0) fatal("no host file for the PC's memory");
    return fd;
}

void* map(void* at, size_t size, off_t offset, int protection) {
    const int fixed = at != nullptr ? MAP_FIXED : 0;
    void* mapped = mmap(at, size, protection, MAP_SHARED | fixed, memory_fd, offset);
    if (mapped == MAP_FAILED) fatal("cannot map the PC's memory");
    return mapped;
}

void show_in_window(uint32_t linear) {
    map(__rig_window_start, SEGMENT_SIZE, linear, PROT_READ | PROT_WRITE);
    map(__rig_window_start + SEGMENT_SIZE, SEGMENT_SIZE, linear, PROT_READ | PROT_WRITE);
    window_linear = linear;
}

// Before main: the memory and its wrap (the file's image area is mapped behind the
// memory at first, then the wrap takes its place), and the near data as the linker left it
// (relocated, not yet changed by anyone) kept aside for every load. Written by the kernel,
// so that a sanitizer does not take the copy of the window's padding for an overflow.
[[gnu::constructor]] void set_up_memory() {
    if (reinterpret_cast<uintptr_t>(__rig_window_start) % static_cast<uintptr_t>(getpagesize()) != 0) {
        fatal("the near-data window does not start on a host page");
    }
    memory_fd = open_memory_file();
    memory = static_cast<uint8_t*>(map(nullptr, MEMORY_SIZE + SEGMENT_SIZE, 0, PROT_READ | PROT_WRITE));
    map(memory + MEMORY_SIZE, SEGMENT_SIZE, 0, PROT_READ | PROT_WRITE);
    // From the stack's top on: a load copies no more (the stack is no linked data).
    const uint32_t linked = used_bytes() - STACK_TOP;
    if (syscall(SYS_pwrite64, memory_fd, __rig_window_start + STACK_TOP, linked, IMAGE_AT + STACK_TOP) != linked) {
        fatal("cannot keep the near data as linked");
    }
}

// A view of the near data as linked, for a copy the kernel cannot make.
uint8_t* linked_view() {
    if (linked_image == nullptr && memory_fd >= 0) {
        linked_image = static_cast<uint8_t*>(map(nullptr, SEGMENT_SIZE, IMAGE_AT, PROT_READ | PROT_WRITE));
    }
    return linked_image;
}

// A write by the kernel past a file size limit would raise SIGXFSZ; the memory's own
// mappings write where no limit applies.
bool kernel_may_write() {
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= static_cast<rlim_t>(FILE_SIZE));
}

// `count` bytes into the memory file at `at` by the kernel, where it may.
bool kernel_put(off_t at, const void* bytes, size_t count) {
    return kernel_may_write() && syscall(SYS_pwrite64, memory_fd, bytes, count, at) == static_cast<ssize_t>(count);
}

// Parked where no program is: the window's bytes as they are now go with it.
void park_window() {
    const uint32_t parking = static_cast<uint32_t>(PARKING_SEGMENT) << 4;
    if (!kernel_put(parking, __rig_window_start, used_bytes())) std::memcpy(memory + parking, __rig_window_start, used_bytes());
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
    } else if (fallocate(memory_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, MEMORY_SIZE) != 0) {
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

// As DOS reads an image from its file: the kernel copies it within the PC's memory file,
// the page-sized parts as shared pages. Where it cannot, a plain copy.
void load_window_image() {
    const size_t size = used_bytes() - STACK_TOP;
    off64_t from = IMAGE_AT + STACK_TOP;
    off64_t to = window_linear + STACK_TOP;
    if (kernel_may_write() && copy_file_range(memory_fd, &from, memory_fd, &to, size, 0) == static_cast<ssize_t>(size)) return;
    std::memcpy(memory + window_linear + STACK_TOP, linked_view() + STACK_TOP, size);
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
    if (!kernel_put(IMAGE_AT + offset, bytes, count)) std::memcpy(linked_view() + offset, bytes, count);
}

}  // namespace rig::emulated
