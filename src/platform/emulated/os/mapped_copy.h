// Copies that no sanitizer watches, in plain loads and stores: of the near-data window as a
// whole, whose padding between statics a sanitizer keeps poisoned, and out of a file's
// mapping that another process may cut, where a load from a page past the file's new end
// raises SIGBUS (guard_mapped_copies takes it).
#pragma once

#include <cstddef>

namespace rig::os {

void copy_unwatched(void* to, const void* from, size_t count);

// False when the mapping was cut under the copy: the bytes past the cut are not copied.
bool copy_mapped(void* to, const void* from, size_t count);

// Takes SIGBUS, once, for the copies out of mappings: a fault on the bytes a copy_mapped of
// this thread is reading ends that copy, which returns false; any other fault goes where it
// went before (signals.h). False when the signal could not be taken.
bool guard_mapped_copies();

}  // namespace rig::os
