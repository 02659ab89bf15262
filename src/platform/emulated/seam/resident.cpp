// Resident handlers on the emulated PC: a marked native routine that runs the handler with
// the resident program's data segment in the window (vectors.cpp).
#include "rig/platform/emulated/pc/vectors.h"
#include "rig/platform/platform.h"

namespace rig::platform {

FarPtr resident_entry(ResidentHandler handler, FarPtr previous) {
    return emulated::install_resident(handler, data_segment(), previous);
}

}  // namespace rig::platform
