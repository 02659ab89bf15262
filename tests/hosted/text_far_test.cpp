// The far routines against the C library on a copy of one segment: the sign of memcmp,
// strcmp and strncmp, where the first difference lies, and what memmove leaves. Offsets
// are random, so texts and blocks also run past offset FFFFh, where the copy wraps too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/platform.h"
#include "rig/text/far_memory.h"
#include "rig/text/far_text.h"

namespace rig::test {
namespace {

constexpr uint32_t SEGMENT_SIZE = 0x10000;

int sign(int v) { return (v > 0) - (v < 0); }

// memcmp wants real pointers even for no bytes.
int memcmp_sign(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t count) {
    return count == 0 ? 0 : sign(std::memcmp(a.data(), b.data(), count));
}

// One whole segment of the emulated PC (away from the data segment) and a host copy.
class FarRoutines : public testing::Test {
protected:
    void SetUp() override {
        segment_ = static_cast<uint16_t>(platform::data_segment() + 0x2000);
        mirror_.assign(SEGMENT_SIZE, 0);
    }

    FarPtr at(uint16_t offset) const { return make_far(segment_, offset); }

    // Random bytes from a small alphabet, so that long equal runs and NULs are common.
    void fill(std::mt19937& rng, const char* alphabet) {
        const size_t n = std::strlen(alphabet) + 1;  // its NUL included
        for (uint8_t& b : mirror_) b = static_cast<uint8_t>(alphabet[rng() % n]);
        emulated::copy_in(at(0), mirror_.data(), SEGMENT_SIZE);
    }

    // `count` bytes from `offset`, as the segment holds them (wrapping) and as a plain block.
    std::vector<uint8_t> gather(uint16_t offset, uint32_t count) const {
        std::vector<uint8_t> out(count);
        for (uint32_t i = 0; i < count; ++i) out[i] = mirror_[(offset + i) & 0xFFFF];
        return out;
    }

    size_t text_length(uint16_t offset) const {
        size_t n = 0;
        while (n < 0xFFFF && mirror_[(offset + n) & 0xFFFF] != 0) ++n;
        return n;
    }

    std::vector<uint8_t> segment_now() const {
        std::vector<uint8_t> now(SEGMENT_SIZE);
        emulated::copy_out(now.data(), at(0), SEGMENT_SIZE);
        return now;
    }

    // The position code a comparison of these two plain blocks must give.
    static int expected_code(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t count) {
        const auto diff = std::mismatch(a.begin(), a.begin() + static_cast<long>(count), b.begin());
        if (diff.first == a.begin() + static_cast<long>(count)) return 0;
        const long code = (diff.first - a.begin() + 1) * memcmp_sign(a, b, count);
        return static_cast<int>(code == -32768 ? code : std::clamp<long>(code, -32767, 32767));
    }

    TestMachine machine_;
    uint16_t segment_ = 0;
    std::vector<uint8_t> mirror_;
};

TEST_F(FarRoutines, BlockComparisonAsMemcmp) {
    std::mt19937 rng(1);
    fill(rng, "ab");
    for (int round = 0; round < 3000; ++round) {
        const auto a = static_cast<uint16_t>(rng());
        const auto b = static_cast<uint16_t>(rng());
        const auto count = static_cast<uint16_t>(rng() % 40);
        const auto x = gather(a, count);
        const auto y = gather(b, count);
        const int code = far_memory_compare(at(a), at(b), count);
        ASSERT_EQ(code, expected_code(x, y, count)) << a << " " << b << " " << count;
        ASSERT_EQ(sign(code), memcmp_sign(x, y, count));
    }
}

// Blocks that first differ beyond position 32767 (one in the next segment) still give the
// right sign; the position is told as 32767, but -32768, which fits.
TEST_F(FarRoutines, FarDifferencesKeepTheirSign) {
    const FarPtr other = make_far(static_cast<uint16_t>(segment_ + 0x1000), 0);
    const std::vector<uint8_t> same(SEGMENT_SIZE, 'q');
    for (const uint16_t position : {1, 32766, 32767, 32768, 40000, 65535}) {
        for (const bool smaller : {true, false}) {
            std::vector<uint8_t> a = same;
            a[position - 1] = smaller ? 'a' : 'z';
            emulated::copy_in(at(0), a.data(), SEGMENT_SIZE);
            emulated::copy_in(other, same.data(), SEGMENT_SIZE);
            const int code = far_memory_compare(at(0), other, 0xFFFF);
            ASSERT_EQ(code, expected_code(a, same, 0xFFFF)) << position;
            const int told = position == 32768 && smaller ? -32768 : (smaller ? -1 : 1) * std::min<int>(position, 32767);
            ASSERT_EQ(code, told) << position;
        }
    }
}

TEST_F(FarRoutines, TextComparisonAsStrcmpAndStrncmp) {
    std::mt19937 rng(3);
    fill(rng, "aaaaaaaab");
    for (int round = 0; round < 3000; ++round) {
        const auto a = static_cast<uint16_t>(rng());
        const auto b = static_cast<uint16_t>(rng());
        const size_t la = text_length(a);
        const size_t lb = text_length(b);
        auto x = gather(a, static_cast<uint32_t>(la + 1));
        auto y = gather(b, static_cast<uint32_t>(lb + 1));
        const char* sx = reinterpret_cast<const char*>(x.data());
        const char* sy = reinterpret_cast<const char*>(y.data());
        ASSERT_EQ(far_length(at(a)), la);

        const int code = far_compare(at(a), at(b));
        ASSERT_EQ(sign(code), sign(std::strcmp(sx, sy))) << a << " " << b;
        // Two texts part at the latest on the shorter one's NUL.
        const size_t parting = std::min(la, lb) + 1;
        ASSERT_EQ(code, expected_code(x, y, std::min(std::max(la, lb), parting))) << a << " " << b;

        const auto n = static_cast<uint16_t>(rng() % 24);
        const int code_n = far_compare_n(at(a), at(b), n);
        ASSERT_EQ(sign(code_n), sign(std::strncmp(sx, sy, n))) << a << " " << b << " " << n;
        const size_t over = std::max(std::min<size_t>(n, la), std::min<size_t>(n, lb));
        ASSERT_EQ(code_n, expected_code(x, y, std::min(over, parting)));
    }
}

// Moves within the segment, overlapping or not, as memmove; then moves that wrap.
TEST_F(FarRoutines, MovesAsMemmove) {
    std::mt19937 rng(4);
    fill(rng, "abcdefghijklmnop");
    for (int round = 0; round < 400; ++round) {
        const auto count = static_cast<uint16_t>(rng() % 300);
        const auto source = static_cast<uint16_t>(rng() % (SEGMENT_SIZE - count));
        const int shift = static_cast<int>(rng() % 41) - 20;
        const int wanted = round % 2 == 0 ? source + shift : static_cast<int>(rng() % (SEGMENT_SIZE - count));
        const auto destination = static_cast<uint16_t>(std::clamp(wanted, 0, static_cast<int>(SEGMENT_SIZE - count)));
        ASSERT_TRUE(far_move(at(destination), at(source), count) == at(destination));
        std::memmove(&mirror_[destination], &mirror_[source], count);
        ASSERT_EQ(segment_now(), mirror_) << "from " << source << " to " << destination << ", " << count;
    }
    for (int round = 0; round < 200; ++round) {
        const auto count = static_cast<uint16_t>(1 + rng() % 64);
        const auto source = static_cast<uint16_t>(0xFFFF - rng() % 80);
        const auto destination = static_cast<uint16_t>(0x4000 + rng() % 0x100);
        const bool back = round % 2 == 0;
        const uint16_t from = back ? destination : source;
        const uint16_t to = back ? source : destination;
        far_move(at(to), at(from), count);
        const auto moved = gather(from, count);
        for (uint32_t i = 0; i < count; ++i) mirror_[(to + i) & 0xFFFF] = moved[i];
        ASSERT_EQ(segment_now(), mirror_) << "from " << from << " to " << to << ", " << count;
    }
}

TEST_F(FarRoutines, CopyAndAppendAsStrcpyAndStrcat) {
    std::mt19937 rng(5);
    fill(rng, "xyzxyzxyzxyzxyzxyz");
    for (int round = 0; round < 300; ++round) {
        const auto source = static_cast<uint16_t>(rng());
        const auto destination = static_cast<uint16_t>(source + 0x8000);
        const size_t ls = text_length(source);
        const size_t ld = text_length(destination);
        if (ls + ld > 0x4000) continue;  // keep the two apart
        const auto text = gather(source, static_cast<uint32_t>(ls + 1));
        if (round % 2 == 0) {
            far_copy(at(destination), at(source));
            for (size_t i = 0; i <= ls; ++i) mirror_[(destination + i) & 0xFFFF] = text[i];
        } else {
            ASSERT_TRUE(far_concat(at(destination), at(source)) == at(destination));
            for (size_t i = 0; i <= ls; ++i) mirror_[(destination + ld + i) & 0xFFFF] = text[i];
        }
        ASSERT_EQ(segment_now(), mirror_) << source << " to " << destination;
    }
}

TEST_F(FarRoutines, UniformityAsTheFirstOtherByte) {
    std::mt19937 rng(6);
    fill(rng, "                             x");
    for (int round = 0; round < 3000; ++round) {
        const auto block = static_cast<uint16_t>(rng());
        const auto count = static_cast<uint16_t>(rng() % 200);
        const auto bytes = gather(block, count);
        const bool differs = std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != ' '; });
        ASSERT_EQ(far_differs(at(block), ' ', count), differs ? 1 : 0) << block << " " << count;
    }
}

}  // namespace
}  // namespace rig::test
