// Region locks (5Ch) over the host's open file description locks.
#pragma once

#include "platform/emulated/dos/handles.h"

namespace rig::emulated::dos {

// Drops the locks taken through an open file (its last handle closes).
void forget_locks(const OpenFile& file);

}  // namespace rig::emulated::dos
