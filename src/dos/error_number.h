// Unix-style error numbers: the one translation of DOS error codes.
#pragma once

#include <cstdint>


namespace rig {

// The most recent failure: 0 at load, -1 for an untranslated DOS code, 7 for a text line
// without a line end, 0 for end of text. A successful call never clears it.
extern int16_t error_number;

inline constexpr uint16_t DOS_ERROR_TABLE_SIZE = 81;

// Stores the error number for a DOS error code in error_number and returns it.
int16_t map_dos_error(uint16_t code);

int16_t get_error_number();

}  // namespace rig
