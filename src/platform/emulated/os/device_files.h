// The host's devices that stand for DOS's named ones: /dev/null, the terminal, and a device
// that is not there.
#pragma once

#include "rig/platform/emulated/os/descriptors.h"

namespace rig::os {

// Each a new descriptor, close-on-exec, or the host's error negated.
int open_null(Access access);
// The process's controlling terminal, never made one.
int open_terminal(Access access);
// One end of a connection whose other end is gone.
int open_absent();

}  // namespace rig::os
