// Raw INT 21h calls on the emulated PC for its own tests, as a DOS program makes them: the
// registers in, the registers and the carry out; texts handed over in the data segment.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rig/dos/register_block.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {

// How the tests raise: as a DOS program's interrupt, or (RIG_TEST_RAISE=block, a run of the
// hosted suite) through the register block as every library service raises, where DOS's
// write runs in the raise's own frame.
inline bool raises_through_block() {
    static const bool through = [] {
        const char* setting = std::getenv("RIG_TEST_RAISE");
        return setting != nullptr && std::strcmp(setting, "block") == 0;
    }();
    return through;
}

struct Reply {
    platform::Registers regs;
    bool carry;

    uint16_t ax() const { return regs.ax; }
    uint32_t dx_ax() const { return (static_cast<uint32_t>(regs.dx) << 16) | regs.ax; }
};

inline Reply raise_through_block(uint8_t vector, const platform::Registers& in) {
    sys_regs.ax_in = in.ax;
    sys_regs.bx_in = in.bx;
    sys_regs.cx_in = in.cx;
    sys_regs.dx_in = in.dx;
    sys_regs.si_in = in.si;
    sys_regs.di_in = in.di;
    sys_regs.ds_in = in.ds;
    sys_regs.es_in = in.es;
    call_interrupt(vector);
    return {{sys_regs.ax_out, sys_regs.bx_out, sys_regs.cx_out, sys_regs.dx_out, sys_regs.si_out, sys_regs.di_out,
             sys_regs.ds_out, sys_regs.es_out},
            (sys_regs.flags_out & CARRY_FLAG) != 0};
}

inline Reply raise(uint8_t vector, platform::Registers in) {
    if (raises_through_block()) return raise_through_block(vector, in);
    Reply reply{};
    uint16_t flags = 0;
    platform::raise_interrupt(vector, in, reply.regs, flags);
    reply.carry = (flags & platform::CARRY_FLAG) != 0;
    return reply;
}

// INT 21h with the registers named; DS is the data segment unless the call names one.
inline Reply dos(platform::Registers in) {
    if (in.ds == 0) in.ds = platform::data_segment();
    return raise(0x21, in);
}

// A text or bytes placed on the emulated stack for one call.
class Near {
public:
    explicit Near(const std::string& bytes) {
        std::memcpy(buffer_.data(), bytes.data(), bytes.size() < SIZE ? bytes.size() : SIZE);
        buffer_.data()[bytes.size() < SIZE ? bytes.size() : SIZE - 1] = '\0';
    }
    uint16_t offset() { return platform::near_offset(buffer_.data()); }
    char* data() { return buffer_.data(); }

private:
    static constexpr uint16_t SIZE = 512;
    platform::NearBuffer<SIZE> buffer_;
};

inline Reply dos_open(const std::string& path, uint8_t access) {
    Near text(path);
    return dos({.ax = static_cast<uint16_t>(0x3D00 | access), .dx = text.offset()});
}

inline Reply dos_create(const std::string& path, uint16_t attributes = 0) {
    Near text(path);
    return dos({.ax = 0x3C00, .cx = attributes, .dx = text.offset()});
}

inline Reply dos_delete(const std::string& path) {
    Near text(path);
    return dos({.ax = 0x4100, .dx = text.offset()});
}

inline Reply dos_close(uint16_t handle) { return dos({.ax = 0x3E00, .bx = handle}); }

inline Reply dos_seek(uint16_t handle, uint8_t mode, uint32_t offset) {
    return dos({.ax = static_cast<uint16_t>(0x4200 | mode),
                .bx = handle,
                .cx = static_cast<uint16_t>(offset >> 16),
                .dx = static_cast<uint16_t>(offset)});
}

// Writes the bytes through the handle; the reply's AX is the count written.
inline Reply dos_write_bytes(uint16_t handle, const std::string& bytes) {
    Near text(bytes);
    return dos({.ax = 0x4000, .bx = handle, .cx = static_cast<uint16_t>(bytes.size()), .dx = text.offset()});
}

// Reads up to `count` bytes (at most 512) through the handle into `out`.
inline Reply dos_read_bytes(uint16_t handle, uint16_t count, std::string& out) {
    Near buffer("");
    const Reply reply = dos({.ax = 0x3F00, .bx = handle, .cx = count, .dx = buffer.offset()});
    out.assign(buffer.data(), reply.carry ? 0 : reply.ax());
    return reply;
}

inline Reply dos_lock(uint16_t handle, uint8_t operation, uint32_t start, uint32_t length) {
    return dos({.ax = static_cast<uint16_t>(0x5C00 | operation),
                .bx = handle,
                .cx = static_cast<uint16_t>(start >> 16),
                .dx = static_cast<uint16_t>(start),
                .si = static_cast<uint16_t>(length >> 16),
                .di = static_cast<uint16_t>(length)});
}

// As a DOS parent does before it runs a child: its own block cut to what it uses.
inline void make_room_for_a_child(uint16_t keep_paragraphs = 0x200) {
    const uint16_t psp = dos({.ax = 0x6200}).regs.bx;
    raise(0x21, {.ax = 0x4A00, .bx = keep_paragraphs, .ds = platform::data_segment(), .es = psp});
}

}  // namespace rig::test
