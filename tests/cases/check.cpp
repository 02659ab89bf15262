/*
 * Finds where two areas or texts first differ and turns a Failure into one printable line.
 * Check::bytes and Check::text hand the first mismatch to fail, which marks the Check and calls
 * its sink. describe writes the line through a Line, whose put drops whatever no longer fits, so
 * the code that composes the line needs no length checks of its own.
 */
#include "cases/case.h"

namespace rig::test {

namespace {

// Long texts are cut in a failure line so that the position and the bytes still show.
constexpr uint16_t SHOWN_TEXT = 48;
constexpr char HEX[] = "0123456789ABCDEF";

// Characters into a line that stops at its end, always leaving room for the NUL.
class Line {
public:
    // For size 8, end_ is line + 7: put stops before that byte, which stays free for the NUL of
    // finish.
    Line(char* line, uint16_t size) : at_(line), end_(line + (size == 0 ? 0 : size - 1)) {}

    void put(char c) {
        if (at_ < end_) *at_++ = c;
    }
    void put(const char* text) {
        while (*text != '\0') put(*text++);
    }
    void number(int32_t value) {
        char digits[11];
        uint16_t n = 0;
        // Negated as unsigned because -2147483648 has no positive int32_t; the magnitude
        // 2147483648 has ten digits, which fit the array.
        auto magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) put('-');
        while (n != 0) put(digits[--n]);
    }
    void hex_digits(uint8_t byte) {
        put(HEX[byte >> 4]);
        put(HEX[byte & 0x0F]);
    }
    void hex(uint8_t byte) {
        hex_digits(byte);
        put('h');
    }
    // Quoted, with quotes, backslashes and unprintable bytes escaped.
    void quoted(const char* text) {
        put('"');
        uint16_t i = 0;
        for (; text[i] != '\0' && i < SHOWN_TEXT; ++i) {
            const auto c = static_cast<uint8_t>(text[i]);
            if (c == '"' || c == '\\') {
                put('\\');
                put(text[i]);
            } else if (c < 0x20 || c >= 0x7F) {
                put("\\x");
                hex_digits(c);
            } else {
                put(text[i]);
            }
        }
        put('"');
        // A text of exactly 48 characters has its NUL here and gets no dots; a 49th character
        // brings them.
        if (text[i] != '\0') put("...");
    }
    void finish() { *at_ = '\0'; }

private:
    char* at_;
    char* end_;
};

}  // namespace

void Check::bytes(const void* actual, const void* expected, uint16_t count, const char* what) {
    const auto* a = static_cast<const uint8_t*>(actual);
    const auto* e = static_cast<const uint8_t*>(expected);
    for (uint16_t i = 0; i < count; ++i) {
        if (a[i] != e[i]) {
            fail({Failure::Kind::bytes, what, a[i], e[i], i, nullptr, nullptr});
            return;
        }
    }
}

void Check::text(const char* actual, const char* expected, const char* what) {
    // The NUL test ends the loop for equal texts; for "ab" and "abc" it ends at 2, where a NUL
    // meets 'c'.
    uint16_t i = 0;
    while (actual[i] == expected[i] && actual[i] != '\0') ++i;
    if (actual[i] != expected[i]) {
        fail({Failure::Kind::text, what, static_cast<uint8_t>(actual[i]), static_cast<uint8_t>(expected[i]), i,
              actual, expected});
    }
}

void describe(const Failure& failure, char* line, uint16_t size) {
    // finish stores its NUL without looking at the room, so a size of 0 must leave before a Line
    // is made.
    if (size == 0) return;
    Line out(line, size);
    out.put(failure.what);
    out.put(": ");
    switch (failure.kind) {
        case Failure::Kind::number:
            out.put("got ");
            out.number(failure.actual);
            out.put(", expected ");
            out.number(failure.expected);
            break;
        case Failure::Kind::truth:
            out.put("does not hold");
            break;
        case Failure::Kind::text:
            out.put("got ");
            out.quoted(failure.actual_text);
            out.put(", expected ");
            out.quoted(failure.expected_text);
            out.put("; ");
            // A text failure carries a position and two bytes as well, so it ends with the same
            // words as a bytes failure.
            [[fallthrough]];
        case Failure::Kind::bytes:
            out.put("at ");
            out.number(failure.position);
            out.put(" got ");
            out.hex(static_cast<uint8_t>(failure.actual));
            out.put(", expected ");
            out.hex(static_cast<uint8_t>(failure.expected));
            break;
    }
    out.finish();
}

}  // namespace rig::test
