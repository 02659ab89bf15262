#include "rig/platform/emulated/pc/bios.h"

#include "rig/platform/emulated/machine.h"

namespace rig::emulated {

namespace {

uint32_t clock_day = 0;
bool clock_started = false;

}  // namespace

// 00h: ticks since midnight in CX:DX; AL nonzero once after midnight has passed.
void bios_clock(Cpu& cpu, void*) {
    if (cpu.ah() != 0x00) return;
    const ClockReading now = machine_config().clock();
    if (!clock_started) {
        clock_day = now.day;
        clock_started = true;
    }
    const bool rolled = now.day != clock_day;
    clock_day = now.day;
    cpu.regs.cx = static_cast<uint16_t>(now.ticks >> 16);
    cpu.regs.dx = static_cast<uint16_t>(now.ticks);
    cpu.set_al(rolled ? 1 : 0);
}

void reset_bios() {
    clock_day = 0;
    clock_started = false;
}

}  // namespace rig::emulated
