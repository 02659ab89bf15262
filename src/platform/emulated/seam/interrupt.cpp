// The seam's raise on the emulated PC: the vector read from the table on every raise, and
// whatever it points at run as the handler.
#include "platform/emulated/pc/cpu.h"
#include "platform/emulated/pc/vectors.h"
#include "platform/platform.h"

namespace rig::platform {

namespace {

// The caller, or the handler, has just stored registers one by one; one wide load of all
// eight would wait until those stores are done.
Registers word_by_word(const Registers& registers) {
    const volatile Registers& r = registers;
    return {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es};
}

}  // namespace

void raise_interrupt(uint8_t vector, const Registers& in, Registers& out, uint16_t& flags) {
    using namespace emulated;
    note_raise(vector, in);
    Cpu cpu{word_by_word(in), current_flags()};
    run_handler(get_vector(vector), cpu);
    set_current_flags(cpu.flags);
    out = word_by_word(cpu.regs);
    set_current_registers(out);
    flags = cpu.flags;
}

uint16_t call_far(FarPtr routine, uint8_t ah, bool& zero_flag) {
    using namespace emulated;
    Cpu cpu{current_registers(), current_flags()};
    cpu.set_ah(ah);
    run_handler(routine, cpu);
    set_current_flags(cpu.flags);
    set_current_registers(cpu.regs);
    zero_flag = (cpu.flags & ZERO_FLAG) != 0;
    return cpu.regs.ax;
}

}  // namespace rig::platform
