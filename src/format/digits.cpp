// Digits of 16- and 32-bit unsigned values, most significant first: decimal counted and
// written back in pairs, the other bases by one recursion level per digit (at most 16 for a 16-bit
// value, 32 for a 32-bit one, both in base 2). The usual bases get a constant divisor,
// which the compiler turns into shifts or a multiplication.
#include "rig/format/numeric.h"

namespace rig {

const char digit_chars[17] = "0123456789ABCDEF";

namespace {

template <class Value, Value Base>
char* digits_in(char* at, Value value) {
    if (value >= Base) at = digits_in<Value, Base>(at, static_cast<Value>(value / Base));
    *at = digit_chars[value % Base];
    return at + 1;
}

template <class Value>
char* digits_any(char* at, Value value, Value base) {
    if (value >= base) at = digits_any<Value>(at, static_cast<Value>(value / base), base);
    *at = digit_chars[value % base];
    return at + 1;
}

// Decimal, the common base: the digits are counted by powers of ten, which costs no
// division, then written from the last one back, two at a time: one division by 100 for
// each pair, whose tens come from a multiplication (x * 103 >> 10 is x / 10 below 179).
template <class Value>
char* decimal(char* at, Value value) {
    uint16_t count = 1;
    for (uint32_t power = 10; value >= power; power *= 10) {
        if (++count == 10) break;  // the next power would not fit in 32 bits
    }
    char* to = at + count;
    while (value >= 100) {
        const auto rest = static_cast<Value>(value / 100);
        const auto pair = static_cast<uint16_t>(value - rest * 100u);
        const auto tens = static_cast<uint16_t>((pair * 103u) >> 10);
        *--to = static_cast<char>('0' + (pair - tens * 10u));
        *--to = static_cast<char>('0' + tens);
        value = rest;
    }
    if (value >= 10) {
        const auto tens = static_cast<uint16_t>((value * 103u) >> 10);
        *--to = static_cast<char>('0' + (value - tens * 10u));
        *--to = static_cast<char>('0' + tens);
    } else {
        *--to = static_cast<char>('0' + value);
    }
    return at + count;
}

template <class Value>
char* digits(char* at, Value value, Value base) {
    switch (base) {
        case 10: return decimal<Value>(at, value);
        case 16: return digits_in<Value, 16>(at, value);
        case 8: return digits_in<Value, 8>(at, value);
        case 2: return digits_in<Value, 2>(at, value);
        default: return base > 2 && base < 16 ? digits_any<Value>(at, value, base) : at;
    }
}

}  // namespace

char* append_digits(char* position, uint16_t value, uint16_t base) {
    return digits<uint16_t>(position, value, base);
}

char* append_long_digits(char* position, uint32_t value, uint32_t base) {
    return digits<uint32_t>(position, value, base);
}

}  // namespace rig
