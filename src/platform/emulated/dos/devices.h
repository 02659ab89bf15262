// Character devices behind handles (pipes, terminals, /dev/null, ...). A device cannot seek,
// yet the library reads a buffer and then seeks back to just past what it used, so each
// device keeps the last 64 KiB it delivered: a read after a backward seek is served from
// them, and no byte read from a device is ever lost. Positions count the bytes read from
// the device since it was opened; writes do not move them. A terminal's bytes are those DOS's
// console gives, each line typed ended by CR LF (console.h).
#pragma once

#include <cstdint>

#include "rig/platform/emulated/dos/open_files.h"
#include "rig/platform/far_ptr.h"

namespace rig::emulated::dos {

// The last bytes a device delivered, kept for reads after a backward seek.
inline constexpr uint32_t DEVICE_KEPT_BYTES = 0x10000;

// The input of the open file in slot `open_file` (0-19), emptied for a device just opened.
DeviceInput* fresh_input(uint16_t open_file);

// Reads up to `count` bytes at the device's position into emulated memory; returns the
// bytes read, or -1 with the DOS error code in `error`.
int32_t device_read(OpenFile& file, FarPtr into, uint16_t count, uint16_t& error);

// Moves the device's position (mode 0 from the start, 1 from the position, 2 from the
// last byte read); returns the new position.
uint32_t device_seek(OpenFile& file, uint8_t mode, uint32_t offset);

}  // namespace rig::emulated::dos
