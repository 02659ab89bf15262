// The C library's allocations in the static command, each on host pages of its own. The
// library's start-up asks for a few hundred bytes, and its own allocator would take a heap
// of 132 KiB for them: about 50 KiB more of rigerr's peak resident memory, past what it
// keeps to beside a static C program's; and where a small address-space limit refuses that
// heap, the start-up dies by SIGSEGV before any code of ours runs. Here a block is taken
// from host pages of its own (the start-up's first few from one page), and a refusal is an
// ordinary null; the PC's own requests for memory come after and stop with a message and a
// status. (Linked into the static rigerr alone, as the C library allows a static program to
// replace malloc, free, calloc and realloc. Our own code asks for none; the C library's
// folder reading and time zones, which the DOS uses, may.)
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr size_t PAGE = 4096;
constexpr size_t HEADER = 16;  // a Block, and malloc's alignment kept

// Just before each block: its pages (null for a block on the first page) and its room.
struct Block {
    void* pages;
    size_t room;
};
static_assert(sizeof(Block) <= HEADER);

Block& block_of(void* block) { return *reinterpret_cast<Block*>(static_cast<char*>(block) - sizeof(Block)); }

// The start-up's few small blocks come from one page of the program's own, without a call to
// the host; a block freed there is not taken again.
alignas(HEADER) char first_page[PAGE];
std::atomic<size_t> first_page_used{0};  // a thread of the C library's may ask at once

void* from_first_page(size_t size) {
    const size_t rounded = (size + HEADER - 1) & ~(HEADER - 1);
    size_t at = first_page_used.load(std::memory_order_relaxed);
    do {
        if (HEADER + rounded > PAGE - at) return nullptr;
    } while (!first_page_used.compare_exchange_weak(at, at + HEADER + rounded, std::memory_order_relaxed));
    void* block = first_page + at + HEADER;
    block_of(block) = {nullptr, rounded};
    return block;
}

// `size` bytes aligned to `alignment` (a power of two no larger than a page), zero.
void* take(size_t size, size_t alignment) {
    const size_t offset = (HEADER + alignment - 1) & ~(alignment - 1);
    if (size > PTRDIFF_MAX - offset - PAGE) {
        errno = ENOMEM;
        return nullptr;
    }
    if (alignment == HEADER) {
        if (void* block = from_first_page(size)) return block;
    }
    void* pages = mmap(nullptr, offset + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = static_cast<char*>(pages) + offset;
    block_of(block) = {pages, size};
    return block;
}

bool valid_alignment(size_t alignment) { return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= PAGE; }

}  // namespace

extern "C" {

void* malloc(size_t size) { return take(size, HEADER); }

void free(void* block) {
    if (block == nullptr) return;
    const Block kept = block_of(block);
    if (kept.pages == nullptr) return;
    munmap(kept.pages, static_cast<size_t>(static_cast<char*>(block) - static_cast<char*>(kept.pages)) + kept.room);
}

void* calloc(size_t count, size_t size) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return take(total, HEADER);  // fresh pages are zero, and the first page's blocks are never reused
}

void* realloc(void* block, size_t size) {
    if (block == nullptr) return malloc(size);
    const size_t had = block_of(block).room;
    if (size <= had) return block;
    void* moved = malloc(size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, had);
    free(block);
    return moved;
}

void* aligned_alloc(size_t alignment, size_t size) {
    if (!valid_alignment(alignment)) {
        errno = EINVAL;
        return nullptr;
    }
    return take(size, alignment < HEADER ? HEADER : alignment);
}

void* memalign(size_t alignment, size_t size) { return aligned_alloc(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (!valid_alignment(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* taken = take(size, alignment < HEADER ? HEADER : alignment);
    if (taken == nullptr) return ENOMEM;
    *block = taken;
    return 0;
}

size_t malloc_usable_size(void* block) { return block == nullptr ? 0 : block_of(block).room; }

}  // extern "C"
