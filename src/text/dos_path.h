// A path with slashes as DOS wants it, with backslashes.
#pragma once

#include <cstdint>

namespace rig {

inline constexpr uint16_t DOS_PATH_SIZE = 100;

// The latest result of to_dos_path: at most 99 characters and the NUL.
extern char dos_path_buffer[DOS_PATH_SIZE];

// Copies the near text into dos_path_buffer with every slash turned into a backslash and
// returns the buffer. A text of more than 99 characters gives the empty text: cut short,
// it would name some other file.
char* to_dos_path(const char* text);

}  // namespace rig
