// DOS's write to a handle (40h). Nearly every write takes the quick way: a file known and
// writable that raises no signal and has no locks to ask for, its bytes in one run of host
// memory, taken whole by one write(2) made directly (arch/direct_write.h). It is inline so
// that it adds no frame of its own, and the register block's raise runs it in the raise's
// frame: each frame that returns after a system call costs a write about as much as the
// rest of it, since the kernel leaves the return predictions of the frames above it wrong.
// Every other write, and the rest of one the host took in part, goes the general way
// (files.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rig/arch/direct_write.h"  // write_directly: the processor's form, or the portable one (CMake chooses)
#include "rig/platform/emulated/dos/open_files.h"
#include "rig/platform/emulated/dos/sharing.h"
#include "rig/platform/emulated/os/io.h"
#include "rig/platform/emulated/os/news_ring.h"
#include "rig/platform/emulated/pc/cpu.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::emulated::dos {

inline constexpr uint8_t WRITE_TO_HANDLE = 0x40;

// The general way, for a write the quick way does not take.
void write_any(Cpu& cpu);

// What a write's first write(2) did not take, `done` bytes in: the host takes the rest as
// DOS would.
void write_rest(Cpu& cpu, const OpenFile& file, const uint8_t* span, uint16_t count, size_t done);

// The file of a handle whose writes may take the quick way, else null; null too while news
// of other processes' locks waits, which the general way takes.
inline const OpenFile* quick_writer(uint16_t handle) {
    const OpenFile* file = named_in_table(handle);
    if (file == nullptr || file->deferred || !file->writable || !os::raises_no_signal(file->kind)) return nullptr;
    if (!file->is_device() && (os::news_waiting() || locks_due(*file))) return nullptr;
    return file;
}

inline void write_handle(Cpu& cpu) {
    const OpenFile* file = quick_writer(cpu.regs.bx);
    const uint16_t count = cpu.regs.cx;
    const uint8_t* span = file != nullptr ? contiguous(make_far(cpu.regs.ds, cpu.regs.dx), count) : nullptr;
    if (span == nullptr) return write_any(cpu);
    const ssize_t first = os::write_directly(file->fd, span, count);
    if (first != count) return write_rest(cpu, *file, span, count, first > 0 ? static_cast<size_t>(first) : 0);
    cpu.regs.ax = count;
    cpu.succeed();
}

}  // namespace rig::emulated::dos
