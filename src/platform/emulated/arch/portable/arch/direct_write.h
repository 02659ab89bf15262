// DOS's quick write where the processor has no form of its own: the portable one.
#pragma once

#include "rig/platform/emulated/os/write_portable.h"

namespace rig::os {

using portable::write_directly;

}  // namespace rig::os
