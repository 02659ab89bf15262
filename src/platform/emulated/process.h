// The running process of the emulated PC, as the loader and DOS's exits share it.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "platform/emulated/machine.h"

namespace rig::emulated {

uint16_t current_psp();

// Ends the current process: back to the loader when one runs it, else the host process
// ends with the status, as DOS returns to its parent.
[[noreturn]] void end_process(ExitRecord exit);

// Where terminate returns to: the loader running the current program, or none.
std::jmp_buf*& return_point();

}  // namespace rig::emulated
