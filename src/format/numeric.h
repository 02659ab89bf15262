// The numeric letters B, O, U, X, D and Z: digits, fixed point, grouping, trailing sign and
// zero suppression, working on format_state for the engine.
#pragma once

#include <cstdint>

namespace rig {

// "0123456789ABCDEF": hexadecimal digits are upper case whatever the letter's case.
extern const char digit_chars[17];

// D and Z at dispatch: reads the value, keeps it in signed_value, and for a negative one
// replaces it in the argument list by its magnitude and notes the sign.
void take_sign();

// After dispatch for every numeric letter: digits, fixed point, grouping, trailing sign.
void convert_number();

// The digits of `value` in `base` (2 to 16; any other base writes nothing), most
// significant first, at `position`; returns the position after the last digit.
char* append_digits(char* position, uint16_t value, uint16_t base);
char* append_long_digits(char* position, uint32_t value, uint32_t base);

}  // namespace rig
