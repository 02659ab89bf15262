// DOS process services: version, vectors, the machine name, and the ways a program ends.
#include <cstring>

#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/pc/vectors.h"

namespace rig::emulated::dos {

void get_version(Cpu& cpu) {
    const MachineConfig& config = machine_config();
    cpu.regs.ax = static_cast<uint16_t>(config.dos_major | (config.dos_minor << 8));
    cpu.regs.bx = 0;
    cpu.regs.cx = 0;
}

void terminate(Cpu& cpu) { end_process({cpu.al(), false, 0}); }

void stay_resident(Cpu& cpu) { end_process({cpu.al(), true, cpu.regs.dx}); }

void get_return_code(Cpu& cpu) {
    const ExitRecord exit = last_exit();
    cpu.regs.ax = static_cast<uint16_t>(exit.status | (exit.resident ? 0x0300 : 0));
    cpu.succeed();
}

void set_vector(Cpu& cpu) { emulated::set_vector(cpu.al(), make_far(cpu.regs.ds, cpu.regs.dx)); }

void get_vector(Cpu& cpu) {
    const FarPtr handler = emulated::get_vector(cpu.al());
    cpu.regs.bx = handler.offset;
    cpu.regs.es = handler.segment;
}

// 5E00h: the name, padded with spaces to 15 characters and ended by a NUL, at DS:DX (a
// name of 16 characters fills all 16 bytes); CH nonzero when a name is set and CL its
// number. Without a name: invalid function.
void machine_name(Cpu& cpu) {
    const MachineConfig& config = machine_config();
    if (cpu.al() != 0x00 || config.machine_name == nullptr) return cpu.fail(INVALID_FUNCTION);
    char name[16];
    std::memset(name, ' ', 15);
    name[15] = '\0';
    const size_t length = std::strlen(config.machine_name);
    std::memcpy(name, config.machine_name, length < 16 ? length : 16);
    copy_in(make_far(cpu.regs.ds, cpu.regs.dx), name, sizeof name);
    cpu.regs.cx = static_cast<uint16_t>(0x0100 | config.machine_name_number);
    cpu.succeed();
}

void get_psp(Cpu& cpu) { cpu.regs.bx = current_process().psp; }

}  // namespace rig::emulated::dos
