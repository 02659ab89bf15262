// The host process the emulated PC runs in: who it is, where its program lies, and what a
// forked copy of it must do first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rig::os {

// The process's id.
int32_t process_id();

// `start_afresh` runs in each forked copy of the process before fork returns there; false
// when the host cannot promise it.
bool call_in_forked_copies(void (*start_afresh)());

// The host path of the process's program in `out` (NUL-ended); its length, or 0 when the
// host does not tell it whole.
size_t own_program_path(char* out, size_t size);

}  // namespace rig::os
