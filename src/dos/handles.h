// Handle services over INT 21h. A failure returns -1 (a 32-bit -1 for file positions) and
// leaves the translated DOS error in error_number.
#pragma once

#include <cstdint>

namespace rig {

inline constexpr uint8_t SEEK_FROM_START = 0;
inline constexpr uint8_t SEEK_FROM_CURRENT = 1;
inline constexpr uint8_t SEEK_FROM_END = 2;

// `buffer` lies in the data segment.
int16_t dos_read(int16_t handle, void* buffer, uint16_t count);
int16_t dos_write(int16_t handle, const void* buffer, uint16_t count);
int16_t dos_write_string(int16_t handle, const char* text);

int32_t dos_seek(int16_t handle, int32_t offset, uint16_t mode);

// Lock or unlock `length` bytes from the handle's current position.
int16_t dos_lock(int16_t handle, int32_t length);
int16_t dos_unlock(int16_t handle, int32_t length);

}  // namespace rig
