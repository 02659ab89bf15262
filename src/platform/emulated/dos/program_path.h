// The program's path as DOS shows it in the environment block, after the variables: the
// path of the program a process was loaded from.
#pragma once

#include <cstddef>

namespace rig::emulated {

// The path the program is run by, as DOS shows it. A DOS path (one that starts with a drive
// letter and a colon) stays as it is; a host path is shown on drive C: as "C:", then the
// path (a relative one from the root), upper case, with a backslash for '/'. One longer than `size`
// holds with its NUL loses leading directories, whole, until the rest fits, so that it still
// ends in the program's own base name; of a base name too long by itself, "\" and as much of
// its start as fits.
void dos_program_path(char* out, size_t size, const char* path, size_t length);

// The host path of the running executable, as DOS shows it.
void host_program_path(char* out, size_t size);

}  // namespace rig::emulated
