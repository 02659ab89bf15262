// Character classes: one byte of class bits for every code, looked up by the unsigned
// code. Codes 80h-FFh have no class. The table lies in the data segment, read-only.
#pragma once

#include <cstdint>


namespace rig {

inline constexpr uint8_t CC_UPPER = 0x01;
inline constexpr uint8_t CC_LOWER = 0x02;
inline constexpr uint8_t CC_DIGIT = 0x04;
inline constexpr uint8_t CC_SPACE = 0x08;
inline constexpr uint8_t CC_PUNCT = 0x10;
inline constexpr uint8_t CC_CONTROL = 0x20;
inline constexpr uint8_t CC_BLANK = 0x40;
inline constexpr uint8_t CC_HEX = 0x80;

// 256 bytes, indexed by the unsigned character code.
struct CharClassTable {
    uint8_t bits[256];

    constexpr uint8_t operator[](uint8_t code) const { return bits[code]; }
    constexpr uint8_t operator[](char c) const { return bits[static_cast<uint8_t>(c)]; }
};

extern const CharClassTable char_class;

inline bool has_class(char c, uint8_t bits) { return (char_class[c] & bits) != 0; }

}  // namespace rig
