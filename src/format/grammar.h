// The directive grammar, shared by the engine and by the compile-time check of constant
// format texts, so the two can never disagree about what a directive consumes.
#pragma once

#include <cstdint>

namespace rig::format_grammar {

// One directive as written between its '%' and its conversion letter.
struct Directive {
    bool left_justify = false;
    bool zero_fill = false;
    bool width_star = false;
    uint16_t width = 0;          // the digit run, in 16-bit arithmetic
    bool precision_given = false;
    bool precision_star = false;
    bool grouping = false;
    uint16_t precision = 0;
    bool long_argument = false;
    bool trailing_sign = false;
    char letter = '\0';          // as written; NUL: the text ended inside the directive
};

// The character tests of the grammar: digits '0'-'9', lower case 'a'-'z'. The engine asks
// the character class table; the compile-time check asks this, which says the same.
struct PlainClasses {
    static constexpr bool digit(char c) { return c >= '0' && c <= '9'; }
    static constexpr bool lower(char c) { return c >= 'a' && c <= 'z'; }
};

template <class Classes>
constexpr char upper_case(char c) {
    return Classes::lower(c) ? static_cast<char>(c - 0x20) : c;
}

template <class Classes>
constexpr const char* digit_run(const char* at, uint16_t& value) {
    for (; Classes::digit(*at); ++at) value = static_cast<uint16_t>(value * 10u + static_cast<uint16_t>(*at - '0'));
    return at;
}

// Parses the directive that starts after a '%'. Returns the position after the letter, or
// the position of the NUL when the text ends first; never reads past the NUL.
template <class Classes>
constexpr const char* parse_directive(const char* at, Directive& d) {
    if (*at == '-') {
        d.left_justify = true;
        ++at;
    }
    if (*at == '0') {
        d.zero_fill = true;
        ++at;
    }
    if (*at == '*') {
        d.width_star = true;
        ++at;
    } else {
        at = digit_run<Classes>(at, d.width);
    }
    if (*at == '.' || *at == ',') {
        d.precision_given = true;
        d.grouping = *at == ',';
        ++at;
        if (*at == '*') {
            d.precision_star = true;
            ++at;
        } else {
            at = digit_run<Classes>(at, d.precision);
        }
    }
    if (*at == 'L' || *at == 'l') {
        d.long_argument = true;
        ++at;
    }
    if (*at == 'T' || *at == 't') {
        d.long_argument = true;
        d.trailing_sign = true;
        ++at;
    }
    d.letter = *at;
    return d.letter == '\0' ? at : at + 1;
}

// %s or %m with nothing between the '%' and the letter: a near C string copied as it is,
// which both the engine and the compile-time split take apart from the full directive.
constexpr bool bare_c_string(char letter) { return (letter & 0xDF) == 'S' || (letter & 0xDF) == 'M'; }

// What a directive takes from the argument list besides its '*' words.
enum class Need : uint8_t {
    none,
    word,        // a 16-bit value
    long_word,   // a 32-bit value
    character,   // a character (or a 16-bit value holding one)
    near_text,   // a one-word pointer
    far_text,    // a FarPtr
    binary64,    // a double
    two_words,   // anything of two words: a letter outside the set after L or T
};

constexpr Need need_for(char upper_letter, bool long_argument) {
    switch (upper_letter) {
        case 'B': case 'O': case 'U': case 'X': case 'D': case 'Z':
            return long_argument ? Need::long_word : Need::word;
        case 'C': return long_argument ? Need::long_word : Need::character;
        case 'S': case 'M': case 'V': return long_argument ? Need::far_text : Need::near_text;
        case 'F': return Need::binary64;
        default: return long_argument ? Need::two_words : Need::none;
    }
}

// Calls `take(need)` for every argument the format text consumes, in order, '*' words
// included. Returns false when the text ends inside a directive.
template <class Take>
constexpr bool each_need(const char* text, Take&& take) {
    const char* at = text;
    while (*at != '\0') {
        if (*at++ != '%') continue;
        Directive d;
        at = parse_directive<PlainClasses>(at, d);
        if (d.width_star) take(Need::word);
        if (d.precision_star) take(Need::word);
        if (d.letter == '\0') return false;
        const Need need = need_for(upper_case<PlainClasses>(d.letter), d.long_argument);
        if (need != Need::none) take(need);
    }
    return true;
}

}  // namespace rig::format_grammar
