// Number readers: the number at the start of a near text. Leading spaces (20h only) are
// skipped; the first character that is not a digit of the reader ends the number; a text
// without digits gives 0. Results wrap silently at their width (modulo 2^16 or 2^32).
//
// Each _n twin reads as its reader would if the text ended after its first n characters:
// it puts a NUL at position n for the call and the byte back afterwards, so the text is
// unchanged when it returns. A text that ends within its first n characters is not
// written at all; n of 0 or less reads nothing and gives 0.
#pragma once

#include <cstdint>

namespace rig {

// Decimal, with a leading minus sign; 16 bits.
int16_t parse_decimal(const char* text);
int16_t parse_decimal_n(char* text, int16_t n);

// Octal (0 to 7), with a leading minus sign; 16 bits.
int16_t parse_octal(const char* text);
int16_t parse_octal_n(char* text, int16_t n);

// Hexadecimal (0-9, a-f, A-F), no sign and no prefix; 16 bits.
uint16_t parse_hex(const char* text);
uint16_t parse_hex_n(char* text, int16_t n);

// Decimal, with a leading minus sign; 32 bits.
int32_t parse_long(const char* text);
int32_t parse_long_n(char* text, int16_t n);

// Fixed-point decimal scaled by 10^places, digits beyond `places` decimal places dropped
// (toward zero); 32 bits. A negative `places` counts as 0: the whole units.
int32_t parse_fixed(const char* text, int16_t places);
int32_t parse_fixed_n(char* text, int16_t places, int16_t n);

}  // namespace rig
