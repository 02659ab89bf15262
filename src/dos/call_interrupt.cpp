// The register block's raise through the seam's register image. The emulated PC's seam
// raises from the block itself, in one unit with the handlers it reaches, and the Linux
// build leaves this file out (cmake/hosted.cmake).
#include "dos/register_block.h"

#include "platform/platform.h"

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
