// The configured resident programs as native routines: the minor-127 host's interrupts FFh
// and FAh, and programs on the multiplex interrupt, which hook it in turn and pass on every
// raise that is not theirs, as real ones do.
#include "rig/platform/emulated/pc/configured_residents.h"

#include <cstddef>
#include <cstdint>

#include "rig/platform/emulated/pc/vectors.h"

namespace rig::emulated {

namespace {

constexpr uint8_t MULTIPLEX = 0x2F;
// The configured programs and the network.
constexpr size_t HOOKS = sizeof(MachineConfig::multiplex_programs) / sizeof(MachineConfig::MultiplexProgram) + 1;

struct Hook {
    MachineConfig::MultiplexProgram program;
    bool network;  // answers AL and BX alone
    FarPtr previous;
};

constinit Hook hooks[HOOKS] = {};
size_t hook_count = 0;

uint64_t clock_now(const MachineConfig& config) {
    const ClockReading now = config.clock();
    return uint64_t{now.day} * 0x1800B0u + now.ticks;
}

// FFh: function 2 answers AL; SI = 003Fh waits AX ticks of the BIOS clock.
void minor_127_services(Cpu& cpu, void*) {
    const MachineConfig& config = machine_config();
    if (cpu.regs.si == 0x0048 && cpu.al() == 0x02) return cpu.set_al(config.host_function_2);
    if (cpu.regs.si != 0x003F) return;
    const uint64_t start = clock_now(config);
    while (clock_now(config) - start < cpu.regs.ax) {
    }
}

void minor_127_fa(Cpu& cpu, void*) { cpu.regs.ax = machine_config().host_fa_answer; }

// An installation check at the program's id answers with its words; its other functions
// answer nothing. The network's check is B800h.
void multiplex_program(Cpu& cpu, void* context) {
    const Hook& hook = *static_cast<const Hook*>(context);
    if (cpu.ah() != hook.program.id) return run_handler(hook.previous, cpu);
    if (cpu.al() != 0x00) return;
    cpu.set_al(0xFF);
    cpu.regs.bx = hook.program.bx;
    if (hook.network) return;
    cpu.regs.cx = hook.program.cx;
    cpu.regs.dx = hook.program.dx;
}

void hook_multiplex(const MachineConfig::MultiplexProgram& program, bool network) {
    Hook& hook = hooks[hook_count++];
    hook = {program, network, get_vector(MULTIPLEX)};
    set_vector(MULTIPLEX, install_routine(multiplex_program, &hook));
}

}  // namespace

void install_residents(const MachineConfig& config) {
    hook_count = 0;
    if (config.dos_minor == 127) {
        set_vector(0xFF, install_routine(minor_127_services, nullptr));
        set_vector(0xFA, install_routine(minor_127_fa, nullptr));
    }
    for (const MachineConfig::MultiplexProgram& program : config.multiplex_programs) {
        if (program.id != 0) hook_multiplex(program, false);
    }
    if (config.network) hook_multiplex({0xB8, config.network_bx, 0, 0}, true);
}

}  // namespace rig::emulated
