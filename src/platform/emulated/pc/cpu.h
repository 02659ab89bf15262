// The processor state a native routine of the emulated PC sees and changes.
#pragma once

#include <cstdint>

#include "rig/platform/platform.h"

namespace rig::emulated {

struct Cpu {
    platform::Registers regs;
    uint16_t flags;

    uint8_t ah() const { return static_cast<uint8_t>(regs.ax >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(regs.ax); }
    void set_al(uint8_t v) { regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00u) | v); }
    void set_ah(uint8_t v) { regs.ax = static_cast<uint16_t>((regs.ax & 0x00FFu) | (v << 8)); }

    bool carry() const { return (flags & platform::CARRY_FLAG) != 0; }
    void set_zero(bool on) { flags = on ? (flags | platform::ZERO_FLAG) : (flags & ~platform::ZERO_FLAG); }

    // The DOS convention: carry clear on success; carry set and AX = the code on failure.
    void succeed() { flags = static_cast<uint16_t>(flags & ~platform::CARRY_FLAG); }
    void fail(uint16_t dos_code) {
        regs.ax = dos_code;
        flags = static_cast<uint16_t>(flags | platform::CARRY_FLAG);
    }
};

}  // namespace rig::emulated
