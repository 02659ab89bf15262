// The number readers and the powers against a 64-bit model of each over many random
// texts, long runs of digits (and so wrap-around) included. The model computes the true
// value modulo 2^64 and keeps the reader's width only at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rig/text/parse.h"
#include "rig/text/power.h"

namespace rig::test {
namespace {

// ---- The model --------------------------------------------------------------------------

// The value of c as a digit of `base`, or -1. Letters of either case count for base 16.
int model_digit(unsigned char c, int base) {
    // A character's index in this string is its digit value, so 'a' is 10 and 'f' is 15.
    const char* const digits = "0123456789abcdef";
    const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    // strchr also matches the string's own terminator, so a NUL is kept away from it and counts as
    // no digit.
    const char* found = lower != 0 ? std::strchr(digits, lower) : nullptr;
    if (found == nullptr) return -1;
    const int value = static_cast<int>(found - digits);
    // The base decides here which digits count: '8' gives 8 in base 10 but -1 in base 8, where it
    // ends the number.
    return value < base ? value : -1;
}

// Where the digits begin, past the spaces and a sign if one is taken, and whether that sign was a
// minus.
struct ModelStart {
    size_t at;
    bool negative;
};

// Skips spaces only: a tab or a '+' stays at `at`, where it ends the number with value 0. For "
// -12" this gives at 3 and negative. With takes_sign false `at` stays on the '-', so that text
// reads as 0.
ModelStart model_start(const std::string& t, bool takes_sign) {
    size_t i = t.find_first_not_of(' ');
    // An empty or all-space text starts at its end, so the digit loops do not run and the value is
    // 0.
    if (i == std::string::npos) i = t.size();
    const bool negative = takes_sign && i < t.size() && t[i] == '-';
    return {negative ? i + 1 : i, negative};
}

// Wrapping at 64 bits does not disturb the lower bits, since 2^16 and 2^32 divide 2^64. Cutting
// the result to 16 or 32 bits at the end therefore equals wrapping at that width after each digit:
// "65537" cut to 16 bits is 1.
uint64_t model_integer(const std::string& t, int base, bool takes_sign) {
    const ModelStart s = model_start(t, takes_sign);
    uint64_t value = 0;
    for (size_t i = s.at; i < t.size(); ++i) {
        const int d = model_digit(static_cast<unsigned char>(t[i]), base);
        if (d < 0) break;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // Negation in unsigned arithmetic is defined for every value: "-1" gives all bits set, which
    // low16_signed and low32_signed turn into -1.
    return s.negative ? 0 - value : value;
}

// Whole units for a negative count of places.
uint64_t model_fixed(const std::string& t, int places) {
    const ModelStart s = model_start(t, true);
    // With no places wanted, a point and what follows it add nothing: "12.9" gives 12.
    const int wanted = places < 0 ? 0 : places;
    uint64_t value = 0;
    size_t i = s.at;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') value = value * 10 + static_cast<uint64_t>(t[i++] - '0');
    int taken = 0;
    // Places beyond those wanted are dropped without rounding: "-1.256" with 2 places goes 1, 12,
    // 125 and ends as -125. A second point ends the number like any other character.
    if (i < t.size() && t[i] == '.') {
        for (++i; taken < wanted && i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++taken) {
            value = value * 10 + static_cast<uint64_t>(t[i] - '0');
        }
    }
    // Places the text did not give count as zeros, so "1.5" with 3 places is 15, then 150, then
    // 1500.
    for (int k = taken; k < wanted; ++k) value *= 10;
    return s.negative ? 0 - value : value;
}

// Each keeps the low bits and widens them to int32_t for the comparison. 65535 becomes -1 in
// low16_signed but stays 65535 in low16, which serves the unsigned hexadecimal readers.
int32_t low16_signed(uint64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int32_t low16(uint64_t v) { return static_cast<uint16_t>(v); }
int32_t low32_signed(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// ---- Random texts -----------------------------------------------------------------------

std::string random_text(std::mt19937& rng) {
    // Several of these are neighbours of the digit ranges in ASCII: '/' and ':' enclose 0 to 9,
    // '@' and '`' come just before the letters, and 'G' and 'g' follow the last hexadecimal ones.
    // They catch a range check that is off by one.
    static const char others[] = " -+.\t/:@`GgxX\x80\xFF";
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> length(0, 40);
    std::string t;
    // Often a number-like start: spaces and a sign.
    for (int spaces = pick(rng) % 4; spaces > 0; --spaces) t += ' ';
    if (pick(rng) < 30) t += '-';
    // Up to 40 characters follow, enough for digit runs past 2^64, which takes 20 decimal digits.
    for (int n = length(rng); n > 0; --n) {
        const int r = pick(rng);
        // Of 100 picks, 55 give a decimal digit, 20 a letter from a to f in either case, and 25
        // one of the others; the index there leaves out the array's final NUL.
        if (r < 55) t += static_cast<char>('0' + r % 10);
        else if (r < 75) t += static_cast<char>((r & 1 ? 'a' : 'A') + r % 6);
        else t += others[static_cast<size_t>(r) % (sizeof others - 1)];
    }
    return t;
}

// A writable copy with filler behind the NUL, as the twins are handed texts.
struct Buffer {
    std::vector<char> bytes;
    explicit Buffer(const std::string& t) : bytes(t.begin(), t.end()) {
        bytes.push_back('\0');
        // The filler is made of digits so that a twin reading on past the NUL would get a
        // different value.
        bytes.insert(bytes.end(), 24, '5');
    }
};

constexpr int ROUNDS = 200000;

TEST(Readers, AgreeWithTheModel) {
    // The fixed seed repeats the same texts on each run with a given standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(20240503);
    // Negative places test the whole-unit case; from 10 places up the scale alone exceeds 32 bits,
    // so even short numbers wrap.
    std::uniform_int_distribution<int> places(-3, 14);
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string t = random_text(rng);
        const char* c = t.c_str();
        const int p = places(rng);
        ASSERT_EQ(parse_decimal(c), low16_signed(model_integer(t, 10, true))) << '"' << t << '"';
        ASSERT_EQ(parse_octal(c), low16_signed(model_integer(t, 8, true))) << '"' << t << '"';
        ASSERT_EQ(parse_hex(c), low16(model_integer(t, 16, false))) << '"' << t << '"';
        ASSERT_EQ(parse_long(c), low32_signed(model_integer(t, 10, true))) << '"' << t << '"';
        ASSERT_EQ(parse_fixed(c, static_cast<int16_t>(p)), low32_signed(model_fixed(t, p)))
            << '"' << t << "\" places " << p;
    }
}

// The twins read the first n characters and leave the text, and what lies behind it, as
// it was. n runs from below 0 to past the end of the text (but within its buffer).
TEST(Readers, TwinsReadTheFirstNCharacters) {
    std::mt19937 rng(7);
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string t = random_text(rng);
        std::uniform_int_distribution<int> pick_n(-3, static_cast<int>(t.size()) + 20);
        const int n = pick_n(rng);
        const int p = static_cast<int>(rng() % 12);
        // The model reads a cut copy: a negative n leaves nothing, and substr stops at the text's
        // end when n is larger, as a twin must stop at the NUL.
        const std::string first = t.substr(0, static_cast<size_t>(n < 0 ? 0 : n));
        Buffer b(t);
        const std::vector<char> before = b.bytes;
        char* text = b.bytes.data();
        const auto n16 = static_cast<int16_t>(n);
        ASSERT_EQ(parse_decimal_n(text, n16), low16_signed(model_integer(first, 10, true))) << t << " n " << n;
        ASSERT_EQ(parse_octal_n(text, n16), low16_signed(model_integer(first, 8, true))) << t << " n " << n;
        ASSERT_EQ(parse_hex_n(text, n16), low16(model_integer(first, 16, false))) << t << " n " << n;
        ASSERT_EQ(parse_long_n(text, n16), low32_signed(model_integer(first, 10, true))) << t << " n " << n;
        ASSERT_EQ(parse_fixed_n(text, static_cast<int16_t>(p), n16), low32_signed(model_fixed(first, p)))
            << t << " places " << p << " n " << n;
        // One comparison after all five twins covers the text, its NUL and the filler. It shows
        // that something was written, not which twin wrote it.
        ASSERT_EQ(b.bytes, before) << t << " n " << n;
    }
}

// A negative base converts to its value modulo 2^64, which multiplies correctly in the low bits:
// -3 with count 3 gives -27 after low32_signed. Count 0 gives 1 for any base, 0 included.
uint64_t model_power(int64_t base, unsigned count) {
    uint64_t value = 1;
    for (unsigned i = 0; i < count; ++i) value *= static_cast<uint64_t>(base);
    return value;
}

TEST(Powers, AgreeWithRepeatedMultiplication) {
    const int16_t extremes[] = {-32768, -32767, -10, -3, -2, -1, 0, 1, 2, 3, 7, 10, 255, 256, 32767};
    for (const int16_t base : extremes) {
        for (unsigned count = 0; count < 300; ++count) {
            ASSERT_EQ(power_long(base, static_cast<uint16_t>(count)), low32_signed(model_power(base, count)))
                << base << " to the " << count;
        }
        // Large counts around the point where a 16-bit count would turn negative if taken as
        // signed, and up to the largest uint16_t.
        for (const unsigned count : {1000u, 32767u, 32768u, 65534u, 65535u}) {
            ASSERT_EQ(power_long(base, static_cast<uint16_t>(count)), low32_signed(model_power(base, count)))
                << base << " to the " << count;
        }
    }
    std::mt19937 rng(99);
    for (int round = 0; round < 20000; ++round) {
        // The cast keeps 16 random bits, so bases of both signs occur over the whole range.
        const auto base = static_cast<int16_t>(rng());
        const auto count = static_cast<uint16_t>(rng() % 200);
        ASSERT_EQ(power_long(base, count), low32_signed(model_power(base, count))) << base << " to the " << count;
    }
    // From count 32 on, 10^count is a multiple of 2^32, so the expected result is 0.
    for (unsigned count = 0; count < 100; ++count) {
        ASSERT_EQ(power_of_ten(static_cast<uint16_t>(count)), low32_signed(model_power(10, count))) << count;
    }
}

}  // namespace
}  // namespace rig::test
