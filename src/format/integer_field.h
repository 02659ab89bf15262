// A numeric directive with nothing but flags and a width (%D, %-8X, %05LU, %*Z): its sign,
// fill and digits written straight into the buffer, without the directive's record. It
// writes what the engine writes for such a directive, byte for byte, and changes the
// argument words as take_sign does.
//
// Inline, so that in a constant text ("..."_fmt) the directive folds into its caller: the
// letter picks its digit routine and the width its fill at compile time. format_by_pieces
// runs the very same code on directives parsed at run time, which is how the tables and
// the fuzzer hold it to format_engine.
#pragma once

#include <cstdint>

#include "rig/format/grammar.h"

namespace rig::format_integer {

struct Field {
    uint8_t shift = 0;          // 0: decimal; 1, 3 or 4: base 2, 8 or 16
    bool sign = false;          // D and Z: a negative value prints '-' and its magnitude
    bool suppress_zero = false; // Z
    bool long_value = false;    // 'L': a 32-bit value
    bool left_justify = false;
    bool zero_fill = false;
    bool width_star = false;    // the width is the argument word before the value
    int16_t width = 0;
};

// True for a numeric letter with no precision, grouping or trailing sign: everything
// convert_number would do beyond the digits is then nothing.
constexpr bool fits(const format_grammar::Directive& d) {
    switch (format_grammar::upper_case<format_grammar::PlainClasses>(d.letter)) {
        case 'B': case 'O': case 'U': case 'X': case 'D': case 'Z': break;
        default: return false;
    }
    return !d.precision_star && d.precision == 0 && !d.grouping && !d.trailing_sign;
}

constexpr Field field_of(const format_grammar::Directive& d) {
    const char letter = format_grammar::upper_case<format_grammar::PlainClasses>(d.letter);
    Field f;
    f.shift = letter == 'B' ? 1 : letter == 'O' ? 3 : letter == 'X' ? 4 : 0;
    f.sign = letter == 'D' || letter == 'Z';
    f.suppress_zero = letter == 'Z';
    f.long_value = d.long_argument;
    f.left_justify = d.left_justify;
    f.zero_fill = d.zero_fill;
    f.width_star = d.width_star;
    f.width = static_cast<int16_t>(d.width);  // a digit run beyond 32767 is a negative width
    return f;
}

// How many decimal digits `value` has: comparisons only, which the processor runs side by
// side.
template <class Value>
inline uint16_t decimal_count(Value value) {
    uint16_t count = 1;
    uint32_t power = 10;
    for (uint16_t i = 1; i < (sizeof(Value) == 2 ? 5 : 10); ++i, power *= 10) count = static_cast<uint16_t>(count + (value >= power ? 1 : 0));
    return count;
}

// The `count` decimal digits of `value`, written back from `end`: one division by 100 for
// each pair, whose tens come from a multiplication (x * 103 >> 10 is x / 10 below 179).
template <class Value>
inline void put_decimal(char* end, Value value, uint16_t count) {
    for (; count >= 2; count = static_cast<uint16_t>(count - 2)) {
        const auto rest = static_cast<Value>(value / 100);
        const auto pair = static_cast<uint16_t>(value - rest * 100u);
        const auto tens = static_cast<uint16_t>((pair * 103u) >> 10);
        *--end = static_cast<char>('0' + (pair - tens * 10u));
        *--end = static_cast<char>('0' + tens);
        value = rest;
    }
    if (count != 0) *--end = static_cast<char>('0' + value);
}

// Digits in base 2, 8 or 16 (`shift` bits each): as many as the value's bits need, at least one.
inline uint16_t power_of_two_count(uint32_t value, uint8_t shift) {
    const auto bits = static_cast<uint16_t>(32 - __builtin_clz(static_cast<unsigned>(value | 1u)));
    return static_cast<uint16_t>((bits + shift - 1u) / shift);
}

// Upper-case hexadecimal digits, as digit_chars has them.
inline void put_power_of_two(char* end, uint32_t value, uint8_t shift, uint16_t count) {
    const uint32_t mask = (1u << shift) - 1u;
    for (; count != 0; --count, value >>= shift) {
        const auto digit = static_cast<uint8_t>(value & mask);
        *--end = static_cast<char>(digit < 10 ? '0' + digit : 'A' - 10 + digit);
    }
}

template <class Value>
inline uint16_t digit_count(Field f, Value value) {
    return f.shift == 0 ? decimal_count<Value>(value) : power_of_two_count(value, f.shift);
}

template <class Value>
inline void put_digits(Field f, char* end, Value value, uint16_t count) {
    if (f.shift == 0) {
        put_decimal<Value>(end, value, count);
    } else {
        put_power_of_two(end, value, f.shift, count);
    }
}

// Reads the value at `at` (its width word already taken), replacing a negative D or Z value
// by its magnitude as take_sign does.
template <class Value>
inline Value take_value(Field f, uint16_t* at, bool& minus) {
    Value value = at[0];
    if constexpr (sizeof(Value) == 4) value |= static_cast<uint32_t>(at[1]) << 16;
    const bool negative = sizeof(Value) == 4 ? static_cast<int32_t>(value) < 0 : static_cast<int16_t>(value) < 0;
    minus = f.sign && negative;
    if (!minus) return value;
    value = static_cast<Value>(0u - value);
    at[0] = static_cast<uint16_t>(value);
    if constexpr (sizeof(Value) == 4) at[1] = static_cast<uint16_t>(value >> 16);
    return value;
}

// The field at `next`; returns the position after it. The fill is what the width leaves
// after the sign and the digits; a '0' fill goes between the '-' and the digits, as the
// engine puts it.
template <class Value>
inline char* put_field(char* next, Field f, int16_t width, uint16_t* at) {
    bool minus = false;
    const Value value = take_value<Value>(f, at, minus);
    const uint16_t count = f.suppress_zero && value == 0 ? uint16_t{0} : digit_count<Value>(f, value);
    const int32_t left = int32_t{width} - count - (minus ? 1 : 0);
    const uint16_t fill = left > 0 ? static_cast<uint16_t>(left) : uint16_t{0};
    if (!f.left_justify && !f.zero_fill) {
        __builtin_memset(next, ' ', fill);
        next += fill;
    }
    if (minus) *next++ = '-';
    if (!f.left_justify && f.zero_fill) {
        __builtin_memset(next, '0', fill);
        next += fill;
    }
    next += count;
    if (count != 0) put_digits<Value>(f, next, value, count);
    if (f.left_justify) {
        __builtin_memset(next, ' ', fill);
        next += fill;
    }
    return next;
}

// The directive whose words begin at `cursor`, which it moves past them, for a field of
// `Value`'s width (uint16_t, or uint32_t after 'L').
template <class Value>
inline char* integer_field_of(char* next, Field f, uint16_t*& cursor) {
    const int16_t width = f.width_star ? static_cast<int16_t>(*cursor++) : f.width;
    uint16_t* at = cursor;
    cursor += sizeof(Value) / 2;
    return put_field<Value>(next, f, width, at);
}

inline char* integer_field(char* next, Field f, uint16_t*& cursor) {
    return f.long_value ? integer_field_of<uint32_t>(next, f, cursor) : integer_field_of<uint16_t>(next, f, cursor);
}

}  // namespace rig::format_integer
