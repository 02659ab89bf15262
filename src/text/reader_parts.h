// What the number readers share: the leading spaces, the minus sign, decimal digits by
// code, and the temporary terminator of the _n twins.
#pragma once

#include <cstdint>

namespace rig::reader {

// Only the space itself; a tab ends the number like any other character.
inline const char* skip_spaces(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

struct Start {
    const char* digits;
    bool negative;
};

// The spaces, then at most one minus sign.
inline Start signed_start(const char* text) {
    const char* p = skip_spaces(text);
    const bool negative = *p == '-';
    return {negative ? p + 1 : p, negative};
}

// A digit's value by its code; 10 or more for every other character.
inline uint8_t digit_value(char c) { return static_cast<uint8_t>(static_cast<uint8_t>(c) - '0'); }

// value = value * base + digit for each digit, modulo 2^32; `p` is left on the first
// character that is not one.
template <uint8_t Base>
uint32_t read_digits(const char*& p) {
    uint32_t value = 0;
    for (uint8_t d = digit_value(*p); d < Base; d = digit_value(*++p)) value = value * Base + d;
    return value;
}

inline uint32_t with_sign(uint32_t magnitude, bool negative) { return negative ? 0u - magnitude : magnitude; }

// The spaces, at most one minus sign and the digits in `Base`, modulo 2^32.
template <uint8_t Base>
uint32_t read_signed(const char* text) {
    Start start = signed_start(text);
    return with_sign(read_digits<Base>(start.digits), start.negative);
}

// `read` applied to `text` as if it ended after n characters. The NUL is stored only where
// position n lies within the text, so nothing beyond its own terminator is ever written.
template <class Read>
auto read_first(char* text, int16_t n, Read read) -> decltype(read(text)) {
    if (n <= 0) return 0;
    const auto limit = static_cast<uint16_t>(n);
    for (uint16_t i = 0; i < limit; ++i) {
        if (text[i] == '\0') return read(text);
    }
    const char saved = text[limit];
    text[limit] = '\0';
    const auto value = read(text);
    text[limit] = saved;
    return value;
}

}  // namespace rig::reader
