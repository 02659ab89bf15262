// Host paths kept below one folder, the root of drive C:: a path, and every link met on its
// way, resolves below the folder and never out of it, whether by ".." or by a link absolute
// or climbing. The host's openat2 (RESOLVE_BENEATH) keeps them there, or, where the kernel or
// a seccomp filter refuses that call, a walk one name at a time does; a path gets the same
// answer either way. Forty links are followed on the way, each counted once, as many as the
// kernel follows: a path through more fails with ELOOP.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace rig::os {

// The folder below which the paths that follow are opened (none, where it cannot be opened).
void confine_below(const char* host_folder);

// How paths are kept below the folder: by openat2, or by the walk. `automatic` finds out
// when a path is first opened; tests force the walk to prove it.
enum class Confinement : uint8_t { automatic, walk };
void set_confinement(Confinement confinement);

// Opens `path`, names below the folder joined by '/', with open(2)'s flags and mode, close on
// exec and never as a controlling terminal. Returns the descriptor, or -1 with errno set
// (EXDEV for a path that would lead out of the folder).
int open_below_root(const char* path, int flags, mode_t mode);

}  // namespace rig::os
