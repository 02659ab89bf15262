// The static command's own allocations for the C library, in a program of their own: the
// test framework's allocations run on them too.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

bool aligned(const void* block, size_t alignment) { return reinterpret_cast<uintptr_t>(block) % alignment == 0; }

// Blocks of many sizes at once: each aligned for any type, writable over its size and apart
// from every other.
TEST(CommandAllocations, BlocksAreAlignedAndApart) {
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 1000, 4000, 4096, 4097, 100000};
    std::vector<unsigned char*> blocks;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        auto* block = static_cast<unsigned char*>(std::malloc(sizes[i]));
        ASSERT_NE(block, nullptr) << sizes[i] << " bytes";
        EXPECT_TRUE(aligned(block, alignof(std::max_align_t))) << sizes[i] << " bytes";
        EXPECT_GE(malloc_usable_size(block), sizes[i]);
        std::memset(block, static_cast<int>(i + 1), sizes[i]);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < std::size(sizes); ++i) {
        for (size_t b = 0; b < sizes[i]; ++b) ASSERT_EQ(blocks[i][b], i + 1) << "block " << i << " byte " << b;
        std::free(blocks[i]);
    }
    std::free(nullptr);
}

TEST(CommandAllocations, CallocIsZeroAndRefusesAnOverflow) {
    for (size_t size : {1u, 64u, 5000u}) {
        auto* block = static_cast<unsigned char*>(std::calloc(size, 3));
        ASSERT_NE(block, nullptr);
        for (size_t b = 0; b < size * 3; ++b) ASSERT_EQ(block[b], 0) << b;
        std::free(block);
    }
    // Sizes the compiler cannot see, so that it lets them be asked for.
    volatile size_t half = SIZE_MAX / 2;
    volatile size_t nearly_all = SIZE_MAX - 8;
    errno = 0;
    EXPECT_EQ(std::calloc(half, 4), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    errno = 0;
    EXPECT_EQ(std::malloc(nearly_all), nullptr);
    EXPECT_EQ(errno, ENOMEM);
}

// Growing keeps the bytes, small and large; shrinking keeps the block.
TEST(CommandAllocations, ReallocKeepsTheBytes) {
    auto* block = static_cast<char*>(std::realloc(nullptr, 10));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "0123456789", 10);
    for (size_t size : {20u, 5000u, 200000u}) {
        block = static_cast<char*>(std::realloc(block, size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(std::memcmp(block, "0123456789", 10), 0) << size;
        std::memset(block + 10, 'x', size - 10);
    }
    char* same = static_cast<char*>(std::realloc(block, 100));
    EXPECT_EQ(same, block);
    EXPECT_EQ(std::memcmp(same, "0123456789xx", 12), 0);
    std::free(same);
}

TEST(CommandAllocations, AlignedBlocks) {
    for (size_t alignment : {1u, 8u, 16u, 32u, 64u, 512u, 4096u}) {
        void* block = aligned_alloc(alignment, 3 * alignment);
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_TRUE(aligned(block, alignment)) << alignment;
        std::memset(block, 0xA5, 3 * alignment);
        std::free(block);
        void* other = nullptr;
        if (alignment % sizeof(void*) == 0) {
            ASSERT_EQ(posix_memalign(&other, alignment, 100), 0) << alignment;
            EXPECT_TRUE(aligned(other, alignment)) << alignment;
            std::free(other);
        } else {
            EXPECT_EQ(posix_memalign(&other, alignment, 100), EINVAL) << alignment;
        }
    }
    errno = 0;
    EXPECT_EQ(aligned_alloc(3, 12), nullptr);
    EXPECT_EQ(errno, EINVAL);
    void* unset = nullptr;
    EXPECT_EQ(posix_memalign(&unset, 8192, 100), EINVAL) << "past a page";
    EXPECT_EQ(unset, nullptr);
}

// Many blocks taken and given back in turn, as the framework itself does all along.
TEST(CommandAllocations, TakenAndFreedInTurn) {
    for (int round = 0; round < 2000; ++round) {
        std::vector<int> numbers(static_cast<size_t>(round % 97 + 1), round);
        ASSERT_EQ(numbers.back(), round);
    }
}

}  // namespace
