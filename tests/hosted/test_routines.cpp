// The shared cases' far routines as native routines of the emulated PC.
#include "cases/test_routines.h"

#include "rig/platform/emulated/pc/vectors.h"

namespace rig::test {

FarPtr zero_flag_routine(bool zero_flag) {
    if (zero_flag) {
        return emulated::install_routine(
            [](emulated::Cpu& cpu, void*) {
                cpu.set_zero(true);
                cpu.regs.ax = 0x1234;
            },
            nullptr);
    }
    return emulated::install_routine(
        [](emulated::Cpu& cpu, void*) {
            cpu.set_zero(false);
            cpu.regs.ax = 0x5678;
        },
        nullptr);
}

FarPtr echo_bx_routine() {
    return emulated::install_routine([](emulated::Cpu& cpu, void*) { cpu.regs.ax = cpu.regs.bx; }, nullptr);
}

}  // namespace rig::test
