// The C library's allocations in the static command, each on host pages of its own. The
// library's start-up asks for a few hundred bytes, and its own allocator would take a heap
// of 132 KiB for them; refused that under a small address-space limit, its start-up dies
// by SIGSEGV before any code of ours runs. Here each block costs a page, and a refusal is
// an ordinary null that the PC's own requests answer with a message and a status. (Linked
// into the static rigerr alone, as the C library allows a static program to replace
// malloc, free, calloc and realloc; nothing of ours allocates.)
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr size_t PAGE = 4096;

// Just before the block: the pages it lies on.
struct Pages {
    void* base;
    size_t size;
};
constexpr size_t HEADER = 16;  // a Pages, and malloc's alignment kept
static_assert(sizeof(Pages) <= HEADER);

Pages& pages_of(void* block) { return *reinterpret_cast<Pages*>(static_cast<char*>(block) - sizeof(Pages)); }

// `size` bytes aligned to `alignment` (a power of two no larger than a page), zero.
void* take(size_t size, size_t alignment) {
    const size_t offset = (HEADER + alignment - 1) & ~(alignment - 1);
    if (size > PTRDIFF_MAX - offset - PAGE) {
        errno = ENOMEM;
        return nullptr;
    }
    const size_t total = offset + size;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = static_cast<char*>(base) + offset;
    pages_of(block) = {base, total};
    return block;
}

size_t room(void* block) { return pages_of(block).size - static_cast<size_t>(static_cast<char*>(block) - static_cast<char*>(pages_of(block).base)); }

bool valid_alignment(size_t alignment) { return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= PAGE; }

}  // namespace

extern "C" {

void* malloc(size_t size) { return take(size, HEADER); }

void free(void* block) {
    if (block == nullptr) return;
    const Pages pages = pages_of(block);
    munmap(pages.base, pages.size);
}

void* calloc(size_t count, size_t size) {
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return take(total, HEADER);  // fresh pages are zero
}

void* realloc(void* block, size_t size) {
    if (block == nullptr) return malloc(size);
    const size_t had = room(block);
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

size_t malloc_usable_size(void* block) { return block == nullptr ? 0 : room(block); }

}  // extern "C"
