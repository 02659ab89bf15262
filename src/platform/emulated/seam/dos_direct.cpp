// The seam's direct DOS calls of start-up and termination, and the coprocessor probe, on
// the emulated PC: INT 21h raised through its vector, as the real instruction does.
#include "platform/emulated/pc/cpu.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/pc/memory.h"
#include "platform/emulated/pc/vectors.h"
#include "platform/platform.h"

namespace rig::platform {

DirectResult dos_direct(uint16_t ax, uint16_t bx, uint16_t es) {
    emulated::Cpu cpu{{.ax = ax, .bx = bx, .ds = data_segment(), .es = es}, emulated::current_flags()};
    emulated::note_raise(0x21, cpu.regs);
    emulated::run_handler(emulated::get_vector(0x21), cpu);
    return {cpu.regs.ax, cpu.regs.bx, cpu.carry()};
}

[[noreturn]] void dos_exit(uint16_t ax, uint16_t dx) {
    emulated::Cpu cpu{{.ax = ax, .dx = dx, .ds = data_segment()}, emulated::current_flags()};
    emulated::note_raise(0x21, cpu.regs);
    emulated::run_handler(emulated::get_vector(0x21), cpu);
    emulated::fatal("DOS returned from a terminate call");
}

// The host's x87, as FNINIT leaves it, unless the machine is configured without one.
uint16_t fpu_probe() { return emulated::machine_config().coprocessor ? 0x037F : 0; }

}  // namespace rig::platform
