// Drive C: of the emulated DOS: a host folder, in which files are opened, created and deleted
// by their DOS paths (names.h), each path kept inside the folder (os/confinement.h), names
// matching whatever their case. NUL, CON and the other devices are in every folder, as on DOS
// (named_devices.h).
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig::emulated::dos {

enum class Creation : uint8_t {
    open_existing,  // 3Dh
    create,         // 3Ch: created, or an existing file cut to nothing
};

// Opens the file named by the DOS path at `path` with DOS access 0 (read), 1 (write) or 2
// (both); a created file gets the read-only attribute when `read_only` is set. Returns the
// host descriptor, or -1 with the DOS error code in `error`.
int open_dos_file(FarPtr path, uint8_t access, Creation creation, bool read_only, uint16_t& error);

// Deletes the file named by the DOS path at `path`; 0, or the DOS error code.
uint16_t delete_dos_file(FarPtr path);

}  // namespace rig::emulated::dos
