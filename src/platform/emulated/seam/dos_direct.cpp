// The seam's direct DOS calls of start-up and termination, and the coprocessor probe, on
// the emulated PC: INT 21h raised through its vector by the seam's one raise, as the real
// instruction does.
#include "rig/platform/emulated/machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/platform.h"

namespace rig::platform {

DirectResult dos_direct(uint16_t ax, uint16_t bx, uint16_t es) {
    Registers out;
    uint16_t flags = 0;
    raise_interrupt(0x21, {.ax = ax, .bx = bx, .ds = data_segment(), .es = es}, out, flags);
    return {out.ax, out.bx, (flags & CARRY_FLAG) != 0};
}

[[noreturn]] void dos_exit(uint16_t ax, uint16_t dx) {
    Registers out;
    uint16_t flags = 0;
    raise_interrupt(0x21, {.ax = ax, .dx = dx, .ds = data_segment()}, out, flags);
    os::fatal("DOS returned from a terminate call");
}

// The host's x87, as FNINIT leaves it, unless the machine is configured without one.
uint16_t fpu_probe() { return emulated::machine_config().coprocessor ? 0x037F : 0; }

}  // namespace rig::platform
