// The format engine's working state: one static record, overwritten by every call.
#pragma once

#include <cstdint>

namespace rig {

// A conversion text holds at most 513 characters of its own and its NUL.
inline constexpr uint16_t CONVERSION_SIZE = 514;
// The default limit of the string conversions S, M and V.
inline constexpr uint16_t STRING_LIMIT = 513;
// Room for the conversion text: besides its 513 characters, a string conversion may add a
// carriage return before each line feed it takes, and none of those may be lost.
inline constexpr uint16_t CONVERSION_STORAGE = CONVERSION_SIZE + STRING_LIMIT;

// The flags come first, side by side, so that a directive's reset is a few stores.
struct FormatState {
    bool left_justify;
    bool zero_fill;
    bool precision_given;
    bool grouping;              // ',' introduced the precision
    bool long_argument;         // 'L' or 'T'
    bool trailing_sign;         // 'T'
    bool negative;              // a negative value whose sign goes at the end
    bool zero_suppress;         // letter Z
    bool numeric;               // the numeric conversion follows the dispatch
    bool pad;                   // the field is filled to the width
    bool float_taken;           // letter F consumed a double
    uint8_t base;
    int16_t width;              // what is left after the counted characters: the fill count
    int16_t precision;
    int32_t signed_value;       // the value last read by take_sign
    char* output_start;
    const char* format_cursor;
    uint16_t* argument_cursor;
    uint16_t* long_position;
    uint16_t* float_position;
    // Where the conversion text is built: in `conversion`, or, when the width leaves no
    // room for fill, straight in the caller's buffer where it would be copied to anyway.
    char* conversion_start;
    char* conversion_end;
    char* digits_start;
    char conversion[CONVERSION_STORAGE];
};

extern FormatState format_state;

// Counts `count` characters of the conversion text against the width. The width never
// wraps: a negative width stays negative and gives no fill.
inline void reduce_width(uint16_t count) {
    const int32_t left = int32_t{format_state.width} - count;
    format_state.width = static_cast<int16_t>(left < INT16_MIN ? INT16_MIN : left);
}

inline void append_conversion(char c) { *format_state.conversion_end++ = c; }

}  // namespace rig
