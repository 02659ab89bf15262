// DOS execute: the process the emulated PC runs, as the loader builds it and DOS's exits
// end it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rig/platform/emulated/machine.h"

namespace rig::emulated {

// The loaded process: its PSP, where its image's code starts and the first paragraph
// after the image. All 0 before a load.
struct Process {
    uint16_t psp;
    uint16_t code;
    uint16_t image_end;
};
const Process& current_process();

// Runs the loaded process from `start` on a host stack of its own until it terminates.
ExitRecord run_loaded_process(void (*start)(uint16_t psp));

// Ends the current process with its memory freed, or kept when it stays resident, and its
// handles closed: back to the loader when one runs it, else the host process ends with
// the status, as DOS returns to its parent.
[[noreturn]] void end_process(ExitRecord exit);

// No process, no programs running, no exit recorded (a new machine).
void reset_execute();

}  // namespace rig::emulated
