// The numeric letters on format_state: the sign of D and Z, then digits, fixed point,
// grouping and the trailing sign.
#include "rig/format/format_state.h"
#include "rig/format/numeric.h"

namespace rig {

namespace {

// Characters a numeric conversion text may hold.
constexpr uint16_t NUMERIC_LIMIT = CONVERSION_SIZE - 1;

uint32_t read_long(const uint16_t* words) {
    return words[0] | (static_cast<uint32_t>(words[1]) << 16);
}

void write_long(uint16_t* words, uint32_t value) {
    words[0] = static_cast<uint16_t>(value);
    words[1] = static_cast<uint16_t>(value >> 16);
}

uint16_t length_from(const char* start) {
    return static_cast<uint16_t>(format_state.conversion_end - start);
}

// Moves `count` characters at `from` `by` places to the right, keeping only those that
// land before `end`.
void shift_right(char* from, uint16_t count, uint16_t by, const char* end) {
    for (uint16_t i = count; i > 0; --i) {
        char* to = from + (i - 1) + by;
        if (to < end) *to = from[i - 1];
    }
}

// Fixed point: exactly `precision` digits after the point, at least one before it. A
// text that would pass the conversion's 513 characters loses its fraction's tail (the
// value is cut toward zero, never past its storage); a trailing sign keeps its place.
void place_point(uint16_t digit_count) {
    FormatState& s = format_state;
    const auto precision = static_cast<uint16_t>(s.precision);
    char* digits = s.digits_start;
    if (digit_count > precision) {
        const auto whole = static_cast<uint16_t>(digit_count - precision);
        shift_right(digits + whole, precision, 1, digits + digit_count + 1);
        digits[whole] = '.';
        ++s.conversion_end;
        reduce_width(1);
        return;
    }
    const auto used = static_cast<uint16_t>(length_from(s.conversion_start) - digit_count);  // a leading '-'
    const auto room = static_cast<uint16_t>(NUMERIC_LIMIT - used - (s.trailing_sign ? 1u : 0u));
    const uint32_t full = uint32_t{precision} + 2;  // "0." and the fraction
    const auto length = static_cast<uint16_t>(full < room ? full : room);
    const auto zeros = static_cast<uint16_t>(precision - digit_count);  // between the point and the digits
    shift_right(digits, digit_count, static_cast<uint16_t>(zeros + 2), digits + length);
    digits[0] = '0';
    digits[1] = '.';
    for (uint16_t i = 2; i < length && i < zeros + 2u; ++i) digits[i] = '0';
    s.conversion_end = digits + length;
    reduce_width(static_cast<uint16_t>(length - digit_count));
}

// Commas after every digit of the integer part that has a positive multiple of three of
// its digits after it, for an integer part (a '-' included) of more than four characters.
// Done in place from the end, so a text of any length is grouped.
void group_digits() {
    FormatState& s = format_state;
    char* text = s.conversion_start;
    const uint16_t length = length_from(text);
    const int32_t whole = s.precision == 0 ? length : int32_t{length} - s.precision - 1;
    if (whole <= 4) return;
    const auto whole_length = static_cast<uint16_t>(whole);
    const uint16_t sign = text[0] == '-' ? 1 : 0;
    const uint16_t commas = static_cast<uint16_t>((whole_length - sign - 1) / 3);
    char* end = s.conversion_end;
    shift_right(text + whole_length, static_cast<uint16_t>(length - whole_length), commas, end + commas);
    char* to = text + whole_length + commas;
    uint16_t after = 0;
    for (char* from = text + whole_length; from > text + sign; ++after) {
        if (after != 0 && after % 3 == 0) *--to = ',';
        *--to = *--from;
    }
    s.conversion_end = end + commas;
}

}  // namespace

void take_sign() {
    FormatState& s = format_state;
    if (s.long_argument) {
        s.signed_value = static_cast<int32_t>(read_long(s.long_position));
        if (s.signed_value >= 0) return;
        write_long(s.long_position, 0u - read_long(s.long_position));
    } else {
        s.signed_value = static_cast<int16_t>(*s.argument_cursor);
        if (s.signed_value >= 0) return;
        *s.argument_cursor = static_cast<uint16_t>(0u - *s.argument_cursor);
    }
    if (s.trailing_sign) {
        s.negative = true;
        return;
    }
    append_conversion('-');
    reduce_width(1);
}

void convert_number() {
    FormatState& s = format_state;
    if (s.zero_suppress && s.signed_value == 0) {
        if (!s.long_argument) ++s.argument_cursor;
        return;
    }
    s.digits_start = s.conversion_end;
    if (s.long_argument) {
        s.conversion_end = append_long_digits(s.conversion_end, read_long(s.long_position), s.base);
    } else {
        s.conversion_end = append_digits(s.conversion_end, *s.argument_cursor++, s.base);
    }
    const uint16_t digit_count = length_from(s.digits_start);
    reduce_width(digit_count);
    if (s.precision > 0) place_point(digit_count);
    if (s.grouping) group_digits();
    if (s.trailing_sign) append_conversion(s.negative ? '-' : ' ');
}

}  // namespace rig
