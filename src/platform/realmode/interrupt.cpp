// The real-mode side of raising a vector: read it from the vector table on every raise,
// then enter it through the far-call stub; and the register block's raise through it.
#include "rig/dos/register_block.h"
#include "rig/platform/platform.h"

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
    platform::Registers out{};
    platform::raise_interrupt(low_byte(number), block_inputs(), out, sys_regs.flags_out);
    set_block_outputs(out);
    return out.ax;
}

}  // namespace rig
