// DOS names and paths, as DOS reads them. "C:\DIR\FILE.EXT", "C:DIR\FILE.EXT", "DIR/FILE.EXT"
// and "\FILE" all name files below the root of drive C: (its current folder is always the
// root); "..", "." and separators are taken as DOS takes them, a name is kept as eight
// characters, a dot and three, and names match whatever their case.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig::emulated::dos {

inline constexpr uint16_t DOS_PATH_LIMIT = 128;  // bytes, the NUL included
inline constexpr size_t HOST_PATH_SIZE = 256;

// A DOS path as a path below the drive root, its names joined by '/'.
struct HostPath {
    char text[HOST_PATH_SIZE];
    size_t final_start;  // where the last name begins
    bool names_file;     // the last name is a name, not ".", ".." or the root
};

// The DOS path at `at`, its NUL included; false when it runs past DOS_PATH_LIMIT.
bool read_dos_path(FarPtr at, char (&out)[DOS_PATH_LIMIT]);

// The path below the drive root that `dos_path` names, resolved by its text alone, as DOS
// resolves it. Returns 0, or the DOS error code.
uint16_t host_path_of(const char* dos_path, HostPath& host);

// The folder that holds what begins at `end` of the path (the root, "." when that is 0).
void folder_before(const HostPath& host, size_t end, char (&folder)[HOST_PATH_SIZE]);

// The folder that holds the path's last name.
void parent_of(const HostPath& host, char (&folder)[HOST_PATH_SIZE]);

// The same name to DOS: the same bytes, whatever their case.
bool same_name(const char* a, const char* b);

}  // namespace rig::emulated::dos
