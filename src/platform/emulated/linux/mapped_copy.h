// Copies that no sanitizer watches, in plain loads and stores: of the near-data window as a
// whole, whose padding between statics a sanitizer keeps poisoned, and out of a file's
// mapping that another process may cut, where a load from a page past the file's new end
// raises SIGBUS (the file cache's handler hands that fault to cut_under_copy).
#pragma once

#include <csignal>
#include <cstddef>

namespace rig::emulated {

void copy_unwatched(void* to, const void* from, size_t count);

// False when the mapping was cut under the copy: the bytes past the cut are not copied.
bool copy_mapped(void* to, const void* from, size_t count);

// In a handler of SIGBUS: a fault on the bytes a copy_mapped of this thread is reading ends
// that copy, which returns false, with the signal mask of the moment of the fault; this
// never returns then. Any other fault returns here, to be passed on.
void cut_under_copy(const siginfo_t* info, void* context);

}  // namespace rig::emulated
