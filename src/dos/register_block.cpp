#include "dos/register_block.h"

#include "platform/platform.h"

namespace rig {

RegisterBlock sys_regs{};

uint16_t call_interrupt(uint16_t number) {
    // Read word by word: the caller has just stored some of the inputs one by one, and one
    // wide load of all eight would wait until those stores are done.
    const volatile RegisterBlock& block = sys_regs;
    const platform::Registers in{block.ax_in, block.bx_in, block.cx_in, block.dx_in,
                                 block.si_in, block.di_in, block.ds_in, block.es_in};
    platform::Registers out{};
    platform::raise_interrupt(low_byte(number), in, out, sys_regs.flags_out);
    sys_regs.ax_out = out.ax;
    sys_regs.bx_out = out.bx;
    sys_regs.cx_out = out.cx;
    sys_regs.dx_out = out.dx;
    sys_regs.si_out = out.si;
    sys_regs.di_out = out.di;
    sys_regs.ds_out = out.ds;
    sys_regs.es_out = out.es;
    return sys_regs.ax_out;
}

uint16_t call_service_62h() {
    sys_regs.ax_in = with_high_byte(sys_regs.ax_in, 0x62);
    return call_interrupt(0x62);
}

namespace {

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
    platform::call_far(sys_regs.far_routine, 0x01, zero);
    return zero ? 0 : 1;
}

}  // namespace rig
