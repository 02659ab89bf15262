// Scratch files through the same DOS calls on both targets.
#include "cases/test_routines.h"
#include "rig/dos/register_block.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {

// The name is first copied into near data, where DS:DX can point to it for the DOS call. A name
// longer than 63 characters is cut so that its NUL still fits.
int16_t create_scratch_file(const char* name) {
    platform::NearBuffer<64> path;
    uint16_t i = 0;
    for (; name[i] != '\0' && i < path.size() - 1; ++i) path.data()[i] = name[i];
    path.data()[i] = '\0';
    sys_regs.ax_in = 0x3C00;
    sys_regs.cx_in = 0;
    sys_regs.dx_in = platform::near_offset(path.data());
    sys_regs.ds_in = platform::data_segment();
    call_interrupt(0x21);
    // On failure DOS sets carry, and AX then holds an error code that could pass for a handle.
    if ((sys_regs.flags_out & CARRY_FLAG) != 0) return -1;
    return static_cast<int16_t>(sys_regs.ax_out);
}

void close_handle(int16_t handle) {
    sys_regs.ax_in = 0x3E00;
    sys_regs.bx_in = static_cast<uint16_t>(handle);
    call_interrupt(0x21);
}

}  // namespace rig::test
