// Case conversion of a far text in place. Only the 52 ASCII letters ever change.
#pragma once

#include "rig/platform/far_ptr.h"

namespace rig {

// Both return the pointer they were given.
FarPtr str_upper(FarPtr text);
FarPtr str_lower(FarPtr text);

}  // namespace rig
