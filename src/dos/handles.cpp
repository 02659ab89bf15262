/*
 * Reads, writes, seeks and locks on DOS handles, each done by filling the shared register block
 * sys_regs and raising interrupt 21h. The public calls go through transfer, lock_region or
 * dos_seek, which all end in raise_dos, where a set carry flag becomes a stored error number and
 * the caller returns -1. Since the block is shared, one call's inputs must not be interleaved with
 * another's.
 */
#include "rig/dos/handles.h"

#include "rig/dos/error_number.h"
#include "rig/dos/register_block.h"
#include "rig/platform/platform.h"

namespace rig {

namespace {

constexpr uint8_t DOS_INTERRUPT = 0x21;

// Raises DOS; true when it reported success, else the code is translated.
bool raise_dos() {
    call_interrupt(DOS_INTERRUPT);
    if ((sys_regs.flags_out & CARRY_FLAG) == 0) return true;
    map_dos_error(sys_regs.ax_out);
    return false;
}

// The default argument is evaluated at the call, so near_offset receives the name of dos_read or
// dos_write, not of this helper.
int16_t transfer(uint8_t function, int16_t handle, const void* buffer, uint16_t count,
                 const char* routine = __builtin_FUNCTION()) {
    // AH alone changes, yet the whole word is stored: a byte store that the raise then reads
    // back within a word would wait until it is done.
    volatile uint16_t& ax = sys_regs.ax_in;
    ax = with_high_byte(ax, function);
    sys_regs.bx_in = static_cast<uint16_t>(handle);
    sys_regs.cx_in = count;
    sys_regs.dx_in = platform::near_offset(buffer, routine);
    sys_regs.ds_in = platform::data_segment();
    return raise_dos() ? static_cast<int16_t>(sys_regs.ax_out) : int16_t{-1};
}

uint16_t high_word(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16); }
uint16_t low_word(int32_t value) { return static_cast<uint16_t>(value); }

int16_t lock_region(uint8_t operation, int16_t handle, int32_t length) {
    // The region starts at the current file position. The seek must come first, as it overwrites
    // AX to DX in the same block.
    const int32_t start = dos_seek(handle, 0, SEEK_FROM_CURRENT);
    sys_regs.ax_in = static_cast<uint16_t>(0x5C00 | operation);
    sys_regs.bx_in = static_cast<uint16_t>(handle);
    sys_regs.cx_in = high_word(start);
    sys_regs.dx_in = low_word(start);
    sys_regs.si_in = high_word(length);
    sys_regs.di_in = low_word(length);
    return raise_dos() ? int16_t{0} : int16_t{-1};
}

}  // namespace

int16_t dos_read(int16_t handle, void* buffer, uint16_t count) {
    return transfer(0x3F, handle, buffer, count);
}

int16_t dos_write(int16_t handle, const void* buffer, uint16_t count) {
    return transfer(0x40, handle, buffer, count);
}

int16_t dos_write_string(int16_t handle, const char* text) {
    uint16_t count = 0;
    while (text[count] != '\0') ++count;
    return dos_write(handle, text, count);
}

int32_t dos_seek(int16_t handle, int32_t offset, uint16_t mode) {
    sys_regs.ax_in = static_cast<uint16_t>(0x4200 | low_byte(mode));
    sys_regs.bx_in = static_cast<uint16_t>(handle);
    sys_regs.cx_in = high_word(offset);
    sys_regs.dx_in = low_word(offset);
    if (!raise_dos()) return -1;
    // DX holds the high half: DX = 1 and AX = 2345h give 12345h.
    return static_cast<int32_t>((static_cast<uint32_t>(sys_regs.dx_out) << 16) | sys_regs.ax_out);
}

int16_t dos_lock(int16_t handle, int32_t length) { return lock_region(0x00, handle, length); }

int16_t dos_unlock(int16_t handle, int32_t length) { return lock_region(0x01, handle, length); }

}  // namespace rig
