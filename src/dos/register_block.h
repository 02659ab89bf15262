// The register block: the one road from the library to DOS, the BIOS and resident
// programs. Callers store the inputs a service reads, raise the interrupt, then read the
// outputs and the carry bit of flags_out before the next raise.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"
#include "rig/platform/platform.h"

namespace rig {

struct RegisterBlock {
    uint16_t ax_in, bx_in, cx_in, dx_in, si_in, di_in, ds_in, es_in;
    uint16_t ax_out, bx_out, cx_out, dx_out, si_out, di_out, ds_out, es_out;
    uint16_t flags_out;
    FarPtr far_routine;
};

inline constexpr uint16_t CARRY_FLAG = 0x0001;

extern RegisterBlock sys_regs;

// Byte halves of a register word: the L half is the low byte, the H half the high byte.
constexpr uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word); }
constexpr uint8_t high_byte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
constexpr uint16_t with_low_byte(uint16_t word, uint8_t low) {
    return static_cast<uint16_t>((word & 0xFF00u) | low);
}
constexpr uint16_t with_high_byte(uint16_t word, uint8_t high) {
    return static_cast<uint16_t>((word & 0x00FFu) | (high << 8));
}

// Raises interrupt `number` (its low 8 bits) with sys_regs; returns ax_out. The platform's
// (realmode/interrupt.cpp, or the emulated PC's seam, which raises from the block itself).
uint16_t call_interrupt(uint16_t number);

// For the platform's raise: the block's inputs, read word by word (the caller has just
// stored some of them one by one, and one wide load of all eight would wait until those
// stores are done), and the output registers a raise left.
inline platform::Registers block_inputs() {
    const volatile RegisterBlock& block = sys_regs;
    return {block.ax_in, block.bx_in, block.cx_in, block.dx_in, block.si_in, block.di_in, block.ds_in, block.es_in};
}

inline void set_block_outputs(const platform::Registers& out) {
    sys_regs.ax_out = out.ax;
    sys_regs.bx_out = out.bx;
    sys_regs.cx_out = out.cx;
    sys_regs.dx_out = out.dx;
    sys_regs.si_out = out.si;
    sys_regs.di_out = out.di;
    sys_regs.ds_out = out.ds;
    sys_regs.es_out = out.es;
}

// Interrupt 62h with AH = 62h and the rest of the block as earlier calls left it.
uint16_t call_service_62h();

// The routine in sys_regs.far_routine called as an interrupt handler with AH = 00h; its AX.
// With no routine stored (0:0) nothing is called and the result is 0.
uint16_t call_far_routine();

// The same with AH = 01h: 1 when the routine returns with the zero flag clear, 0 when set
// (and 0 when no routine is stored).
uint16_t test_far_routine();

}  // namespace rig
