// The real-mode side of raising a vector: read it from the vector table on every raise,
// then enter it through the far-call stub; and the register block's raise through it.
#include "dos/register_block.h"
#include "platform/platform.h"

extern "C" void rig_far_interrupt(rig::FarPtr handler, const rig::platform::Registers* in,
                                  uint16_t* out);
extern "C" uint32_t rig_far_call(rig::FarPtr routine, uint16_t ah);

namespace rig::platform {

void raise_interrupt(uint8_t vector, const Registers& in, Registers& out, uint16_t& flags) {
    const FarPtr slot = make_far(0, static_cast<uint16_t>(vector * 4u));
    const FarPtr handler = make_far(far_read16(slot.advanced(2)), far_read16(slot));
    uint16_t result[9];
    rig_far_interrupt(handler, &in, result);
    out = {result[0], result[1], result[2], result[3],
           result[4], result[5], result[6], result[7]};
    flags = result[8];
}

uint16_t call_far(FarPtr routine, uint8_t ah, bool& zero_flag) {
    const uint32_t result = rig_far_call(routine, ah);
    zero_flag = ((result >> 16) & ZERO_FLAG) != 0;
    return static_cast<uint16_t>(result);
}

}  // namespace rig::platform

namespace rig {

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

}  // namespace rig
