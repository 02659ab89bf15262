// The seam's raise on the emulated PC: the vector read from the table on every raise, and
// whatever it points at run as the handler. The register block's raise is here as well, in
// one unit with the handlers it reaches: from the block's inputs to its outputs the
// registers are copied once each way, with no register image in between, and DOS's write
// runs inline, in the raise's own frame. The block itself is the system's, in the data
// segment as ever.
#include "rig/dos/register_block.h"
#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/write.h"
#include "rig/platform/emulated/pc/cpu.h"
#include "rig/platform/emulated/pc/vectors.h"
#include "rig/platform/platform.h"

namespace rig::platform {

namespace {

// The caller, or the handler, has just stored registers one by one; one wide load of all
// eight would wait until those stores are done.
Registers word_by_word(const Registers& registers) {
    const volatile Registers& r = registers;
    return {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es};
}

// Raises `vector` on `cpu`, which holds the registers it is raised with, with `run` as its
// handler; the flags and registers it leaves are the processor's, and the registers are
// returned. Inlined into each raise, which then has no frame of its own.
template <class Run>
[[gnu::always_inline]] inline Registers raise_with(uint8_t vector, emulated::Cpu& cpu, Run run) {
    using namespace emulated;
    note_raise(vector, cpu.regs);
    run(cpu);
    set_current_flags(cpu.flags);
    const Registers out = word_by_word(cpu.regs);
    set_current_registers(out);
    return out;
}

// Whatever the vector points at, run as the handler.
auto vector_handler(uint8_t vector) {
    return [vector](emulated::Cpu& cpu) {
        if (const emulated::Routine* routine = emulated::routine_at(emulated::get_vector(vector))) routine->run(cpu);
    };
}

}  // namespace

void raise_interrupt(uint8_t vector, const Registers& in, Registers& out, uint16_t& flags) {
    emulated::Cpu cpu{word_by_word(in), emulated::current_flags()};
    out = raise_with(vector, cpu, vector_handler(vector));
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

namespace rig {

namespace {

// The register block's raise of `vector`, with `run` as its handler.
template <class Run>
[[gnu::always_inline]] inline uint16_t raise_block(uint8_t vector, Run run) {
    emulated::Cpu cpu{block_inputs(), emulated::current_flags()};
    const platform::Registers out = platform::raise_with(vector, cpu, run);
    set_block_outputs(out);
    sys_regs.flags_out = cpu.flags;
    return out.ax;
}

// A raise whose service in DOS's table is the quick write: when the vector leads to DOS, the
// write runs in the raise's own frame (dos/write.h says why). Apart, so that the raises of
// every other service keep a frame that saves fewer registers.
[[gnu::noinline]] uint16_t raise_quick_write(uint8_t vector) {
    using namespace emulated;
    const Routine* routine = routine_at(get_vector(vector));
    if (routine != nullptr && routine->routine == dos::interrupt_21h) return raise_block(vector, dos::write_handle);
    return raise_block(vector, platform::vector_handler(vector));
}

}  // namespace

// The table's entry for AH decides, not AH itself: a service hooked in its place is reached
// the general way, through the vector and the table.
uint16_t call_interrupt(uint16_t number) {
    const uint8_t vector = low_byte(number);
    if (emulated::dos::service_table.by_function[high_byte(sys_regs.ax_in)] == emulated::dos::write_handle) {
        return raise_quick_write(vector);
    }
    return raise_block(vector, platform::vector_handler(vector));
}

}  // namespace rig
