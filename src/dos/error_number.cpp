/*
 * Turns DOS error codes into Unix-style numbers through a fixed table and keeps the latest one in
 * a single global, which stays as it is until the next store.
 */
#include "rig/dos/error_number.h"


namespace rig {

int16_t error_number = 0;

namespace {

// Indexed by the DOS error code 0..80.
constexpr int16_t dos_error_numbers[DOS_ERROR_TABLE_SIZE] = {
    0,  22, 2,  2,  23, 13, 9,  -1, 12, 22,  // 0-9
    22, 22, 22, 22, -1, 19, 16, 16, 24, 30,  // 10-19
    19, 6,  6,  5,  5,  5,  5,  5,  5,  5,   // 20-29
    5,  5,  13, 13, 5,  5,  -1, -1, -1, -1,  // 30-39
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 40-49
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 50-59
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 60-69
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 70-79
    17,                                      // 80 file exists
};

}  // namespace

int16_t map_dos_error(uint16_t code) {
    // The bound check comes before the table is indexed: code 5 gives 13, 80 gives 17, and 81 or
    // more gives -1.
    error_number = code < DOS_ERROR_TABLE_SIZE ? dos_error_numbers[code] : int16_t{-1};
    return error_number;
}

int16_t get_error_number() { return error_number; }

}  // namespace rig
