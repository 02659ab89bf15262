// DOS paths on the emulated PC: drive C: is a host folder, and every path a program hands
// to DOS stays inside it. "C:\DIR\FILE.EXT", "DIR/FILE.EXT" and "\FILE" all name files
// below that folder (the current directory is always the root); "..", "." and separators
// are taken as DOS takes them, names match whatever their case, and the host resolves
// what is left below the folder without following a link out of it. NUL and CON are
// devices in every directory, as on DOS.
#pragma once

#include <cstdint>

#include "platform/far_ptr.h"

namespace rig::emulated::dos {

// The host folder that is the root of drive C: for the paths that follow. Returns the
// number open(2) gave the folder before it was moved above 2: the lowest that was free, so
// every descriptor below it is open; -1 when the folder cannot be opened.
int set_drive_root(const char* host_folder);

// How paths are kept below the drive root: by the host's openat2 (RESOLVE_BENEATH), or,
// where the kernel or a seccomp filter refuses it, by walking each path one name at a time.
// `automatic` finds out when the root is set; tests force the walk to prove it.
enum class Confinement : uint8_t { automatic, walk };
void set_confinement(Confinement confinement);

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
