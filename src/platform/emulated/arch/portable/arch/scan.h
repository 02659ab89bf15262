// The seam's scan where the processor has no form of its own: the portable one.
#pragma once

#include "rig/platform/emulated/seam/scan_portable.h"

namespace rig::platform {

using portable::find_first_of;

}  // namespace rig::platform
