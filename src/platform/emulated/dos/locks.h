// Region locks (5Ch) over the host's open file description locks.
#pragma once

#include "rig/platform/emulated/dos/open_files.h"

namespace rig::emulated::dos {

// Drops the locks taken through an open file (its last handle closes).
void forget_locks(const OpenFile& file);

}  // namespace rig::emulated::dos
