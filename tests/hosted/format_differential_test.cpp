// The engine, and the constant-text path over the same text split at run time
// (format_by_pieces), against glibc's snprintf where they define the same output: random runs of
// literal text, "%%" and directives over '-' and '0', widths (digits and '*'), S with and
// without a precision (digits, none, or '*' including negative, which both take as none),
// C, and D, U, O, X with 16- and 32-bit values.
//
// Left out because the two differ by design:
//   - a precision on an integer (ours is a fixed point, printf's a minimum digit count);
//   - lower-case hex (our hex digits are always upper case: %x is compared with %X);
//   - a negative '*' width (printf left-justifies, ours gives no fill);
//   - '0' with S or C (undefined for printf, zeros for us), and the flag order "0-" (our
//     '-' after '0' is the letter);
//   - a NUL character for C (printf writes it, we write nothing), texts past 513 characters
//     (we stop there), and printf's '+', ' ', '#' flags, which we do not have.
// A '0' fill of a negative number is compared: ours puts the '-' before the zeros, as
// printf does.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rig/format/format.h"
#include "rig/format/pieces.h"
#include "machine.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {
namespace {

constexpr uint16_t AREA_SIZE = 8192;
RIG_NEAR char near_area[AREA_SIZE];

class Differential {
public:
    explicit Differential(uint32_t trial) : random_(trial) {}

    void add_literal() {
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i) {
            char c;
            do {
                c = static_cast<char>(pick(1, 255));
            } while (c == '%');
            ours_ += c;
            expected_ += c;
        }
    }

    void add_percent() {
        ours_ += "%%";
        expected_ += '%';
    }

    void add_directive() {
        switch (pick(0, 5)) {
            case 0: add_string(); break;
            case 1: add_character(); break;
            default: add_number(); break;
        }
    }

    std::string ours() const { return ours_; }
    std::string expected() const { return expected_; }

    // Runs the engine, or the pieces of the text, on the collected format text and words.
    std::string run(bool by_pieces) {
        uint16_t used = 0;
        char* format = place(ours_, used);
        std::vector<uint16_t> list{platform::near_offset(format)};
        for (const Word& word : words_) {
            list.push_back(word.text_index < 0 ? word.value
                                               : platform::near_offset(place(texts_[static_cast<size_t>(word.text_index)], used)));
        }
        std::vector<char> out(8192);
        const uint16_t count = by_pieces ? format_by_pieces(0, out.data(), list.data()) : format_engine(0, 0, out.data(), list.data());
        return std::string(out.data(), count);
    }

private:
    struct Word {
        uint16_t value;
        int text_index;  // >= 0: the word points at that text
    };

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    char* place(const std::string& text, uint16_t& used) {
        char* at = near_area + used;
        text.copy(at, text.size());
        at[text.size()] = '\0';
        used = static_cast<uint16_t>(used + text.size() + 1);
        return at;
    }

    void word(uint16_t value) { words_.push_back({value, -1}); }

    // Flags and width, written to both forms; returns the printf width argument, if any.
    void flags_and_width(std::string& written, bool zero_allowed, std::vector<int>& star_values) {
        if (chance(30)) written += '-';
        if (zero_allowed && chance(30)) written += '0';
        const int form = pick(0, 2);
        if (form == 1) {
            written += std::to_string(pick(1, 40));
        } else if (form == 2) {
            written += '*';
            const int width = pick(0, 40);
            star_values.push_back(width);
            word(static_cast<uint16_t>(width));
        }
    }

    void add_string() {
        std::string written = "%";
        std::vector<int> stars;
        flags_and_width(written, false, stars);
        const int precision_form = pick(0, 3);
        if (precision_form == 1) written += "." + std::to_string(pick(0, 20));
        if (precision_form == 2) written += ".";
        if (precision_form == 3) {
            written += ".*";
            const int precision = pick(-5, 20);
            stars.push_back(precision);
            word(static_cast<uint16_t>(precision));
        }
        std::string text;
        const int length = pick(0, 30);
        for (int i = 0; i < length; ++i) text += static_cast<char>(pick(1, 255));
        texts_.push_back(text);
        words_.push_back({0, static_cast<int>(texts_.size() - 1)});
        ours_ += written + (chance(50) ? 'S' : 's');
        expected_ += printed(written + 's', stars, text.c_str());
    }

    void add_character() {
        std::string written = "%";
        std::vector<int> stars;
        flags_and_width(written, false, stars);
        const int c = pick(1, 255);
        word(static_cast<uint16_t>(c));
        ours_ += written + (chance(50) ? 'C' : 'c');
        expected_ += printed(written + 'c', stars, c);
    }

    void add_number() {
        std::string written = "%";
        std::vector<int> stars;
        flags_and_width(written, true, stars);
        static constexpr char letters[] = {'D', 'U', 'O', 'X'};
        static constexpr char printf_letters[] = {'d', 'u', 'o', 'X'};
        const int which = pick(0, 3);
        const bool lower = chance(50);
        const char letter = lower ? static_cast<char>(letters[which] + 0x20) : letters[which];
        const auto value = static_cast<uint32_t>(random_());
        if (chance(50)) {
            ours_ += written + (chance(50) ? 'L' : 'l') + letter;
            word(static_cast<uint16_t>(value));
            word(static_cast<uint16_t>(value >> 16));
            expected_ += which == 0 ? printed(written + 'd', stars, static_cast<int32_t>(value))
                                    : printed(written + printf_letters[which], stars, value);
        } else {
            ours_ += written + letter;
            word(static_cast<uint16_t>(value));
            expected_ += which == 0 ? printed(written + "hd", stars, static_cast<int>(static_cast<int16_t>(value)))
                                    : printed(written + 'h' + printf_letters[which], stars, static_cast<unsigned>(value & 0xFFFF));
        }
    }

    template <class T>
    static std::string printed(const std::string& written, const std::vector<int>& stars, T value) {
        char out[512];
        int n = 0;
        if (stars.empty()) n = std::snprintf(out, sizeof out, written.c_str(), value);
        if (stars.size() == 1) n = std::snprintf(out, sizeof out, written.c_str(), stars[0], value);
        if (stars.size() == 2) n = std::snprintf(out, sizeof out, written.c_str(), stars[0], stars[1], value);
        return std::string(out, static_cast<size_t>(n));
    }

    std::mt19937 random_;
    std::string ours_;
    std::string expected_;
    std::vector<Word> words_;
    std::vector<std::string> texts_;
};

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

TEST(FormatDifferential, AgreesWithSnprintf) {
    TestMachine machine;
    for (uint32_t trial = 1; trial <= 3000; ++trial) {
        Differential d(trial);
        const int segments = static_cast<int>(trial % 8) + 1;
        std::mt19937 shape(trial * 7919u);
        for (int i = 0; i < segments; ++i) {
            const auto kind = shape() % 8;
            if (kind == 0) d.add_literal();
            else if (kind == 1) d.add_percent();
            else d.add_directive();
        }
        ASSERT_EQ(d.run(false), d.expected()) << "format_engine, trial " << trial << ", format " << d.ours();
        ASSERT_EQ(d.run(true), d.expected()) << "format_by_pieces, trial " << trial << ", format " << d.ours();
    }
}

}  // namespace
}  // namespace rig::test
