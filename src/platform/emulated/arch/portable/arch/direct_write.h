// DOS's quick write where the processor has no form of its own: the portable one.
#pragma once

#include "platform/emulated/linux/write_portable.h"

namespace rig::emulated::dos {

using portable::write_directly;

}  // namespace rig::emulated::dos
