// Far routines and files that the shared cases need, provided per target: assembly
// routines on real DOS, native routines on the emulated PC.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig::test {

// A routine that returns AX = 1234h with the zero flag set, or AX = 5678h with it clear.
FarPtr zero_flag_routine(bool zero_flag);

// A scratch file in the current directory, created empty; its handle, or -1.
int16_t create_scratch_file(const char* name);
void close_handle(int16_t handle);

}  // namespace rig::test

namespace rig::test {

// A routine that returns AX = the BX it was handed, changing nothing else.
FarPtr echo_bx_routine();

}  // namespace rig::test
