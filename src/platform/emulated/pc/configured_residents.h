// The resident programs a machine can be configured with, beyond DOS and the BIOS: the
// minor-127 host's interrupts FFh and FAh, a network and others on the multiplex interrupt.
#pragma once

#include "rig/platform/emulated/machine.h"

namespace rig::emulated {

// Hooks what the configuration names into the vectors of a machine being booted.
void install_residents(const MachineConfig& config);

}  // namespace rig::emulated
