// DOS handles over host file descriptors.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/emulated/dos.h"
#include "platform/emulated/memory.h"

namespace rig::emulated::dos {

namespace {

constexpr uint16_t HANDLE_COUNT = 20;
int handles[HANDLE_COUNT];

bool valid(uint16_t handle) { return handle < HANDLE_COUNT && handles[handle] >= 0; }

uint16_t code_for(int error) {
    switch (error) {
        case EBADF: return INVALID_HANDLE;
        case ENOENT: return FILE_NOT_FOUND;
        case EACCES: case EPERM: case EROFS: return ACCESS_DENIED;
        default: return WRITE_FAULT;
    }
}

}  // namespace

void reset_handles(const MachineConfig& config) {
    for (int& h : handles) h = -1;
    for (int i = 0; i < 3; ++i) handles[i] = config.standard_fds[i];
}

void close_all_handles() {
    for (uint16_t h = 3; h < HANDLE_COUNT; ++h) {
        if (handles[h] >= 0) close(handles[h]);
        handles[h] = -1;
    }
}

void create_file(Cpu& cpu) { cpu.fail(ACCESS_DENIED); }
void open_file(Cpu& cpu) { cpu.fail(FILE_NOT_FOUND); }

void close_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    if (cpu.regs.bx >= 3) close(handles[cpu.regs.bx]);
    handles[cpu.regs.bx] = -1;
    cpu.succeed();
}

void read_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    uint8_t buffer[0x10000];
    const ssize_t n = read(handles[cpu.regs.bx], buffer, cpu.regs.cx);
    if (n < 0) return cpu.fail(READ_FAULT);
    copy_in({cpu.regs.dx, cpu.regs.ds}, buffer, static_cast<uint32_t>(n));
    cpu.regs.ax = static_cast<uint16_t>(n);
    cpu.succeed();
}

void write_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    uint8_t buffer[0x10000];
    copy_out(buffer, {cpu.regs.dx, cpu.regs.ds}, cpu.regs.cx);
    const ssize_t n = write(handles[cpu.regs.bx], buffer, cpu.regs.cx);
    if (n < 0) return cpu.fail(code_for(errno));
    cpu.regs.ax = static_cast<uint16_t>(n);
    cpu.succeed();
}

void seek_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    if (cpu.al() > 2) return cpu.fail(INVALID_FUNCTION);
    const auto offset = static_cast<int32_t>((static_cast<uint32_t>(cpu.regs.cx) << 16) | cpu.regs.dx);
    const off_t at = lseek(handles[cpu.regs.bx], offset, cpu.al());
    const auto position = static_cast<uint32_t>(at < 0 ? 0 : at);
    cpu.regs.dx = static_cast<uint16_t>(position >> 16);
    cpu.regs.ax = static_cast<uint16_t>(position);
    cpu.succeed();
}

void duplicate_handle(Cpu& cpu) { cpu.fail(INVALID_FUNCTION); }
void force_duplicate_handle(Cpu& cpu) { cpu.fail(INVALID_FUNCTION); }
void lock_region(Cpu& cpu) { cpu.fail(INVALID_FUNCTION); }

}  // namespace rig::emulated::dos
