#include "rig/dos/register_block.h"

#include "rig/platform/platform.h"

namespace rig {

RegisterBlock sys_regs{};

uint16_t call_service_62h() {
    // Keeps AL: 1234h becomes 6234h.
    sys_regs.ax_in = with_high_byte(sys_regs.ax_in, 0x62);
    return call_interrupt(0x62);
}

namespace {

// Offset 0 in a nonzero segment still counts as stored.
constexpr bool stored(FarPtr routine) { return routine.segment != 0 || routine.offset != 0; }

}  // namespace

uint16_t call_far_routine() {
    if (!stored(sys_regs.far_routine)) return 0;
    bool zero = false;
    return platform::call_far(sys_regs.far_routine, 0x00, zero);
}

uint16_t test_far_routine() {
    if (!stored(sys_regs.far_routine)) return 0;
    bool zero = false;
    // The returned AX is dropped; the answer arrives through `zero`.
    platform::call_far(sys_regs.far_routine, 0x01, zero);
    return zero ? 0 : 1;
}

}  // namespace rig
