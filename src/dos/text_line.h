// The text line reader: one line of a DOS text file per call, the handle's position the
// only cursor.
#pragma once

#include <cstdint>

namespace rig {

inline constexpr int16_t NO_LINE_END = 7;

// Reads the next line from `handle` into `buffer`, which lies in the data segment and holds
// at least size + 1 bytes. Lines end at CR (returned as LF; the LF of a CR LF pair is
// skipped) or at a form feed (kept); Ctrl-Z ends the text. Returns the buffer with the line
// and a NUL, or null with error_number 0 (end of text: end of file, or a Ctrl-Z, where the
// position is left), NO_LINE_END (the bytes read, size of them or up to the end of the
// file, held no line end: they stay in the buffer with a NUL after them and the position is
// after them) or the translated error of a failed read.
char* read_text_line(int16_t handle, char* buffer, int16_t size);

}  // namespace rig
