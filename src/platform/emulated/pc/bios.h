// The emulated BIOS: the clock service (INT 1Ah) over the configured clock source.
#pragma once

#include "rig/platform/emulated/pc/cpu.h"

namespace rig::emulated {

void bios_clock(Cpu& cpu, void* context);

// The midnight flag forgotten (a new machine).
void reset_bios();

}  // namespace rig::emulated
