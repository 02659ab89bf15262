// DOS handles over host file descriptors.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/emulated/dos.h"
#include "platform/emulated/memory.h"

namespace rig::emulated::dos {

namespace {

constexpr uint16_t HANDLE_COUNT = 20;
// The index is the DOS handle and the value the host descriptor, negative when free. The table
// starts as zeros, which reads as every handle open on descriptor 0, so reset_handles has to run
// before the rest.
int handles[HANDLE_COUNT];

// The range test comes first, since the number comes straight from a register and would otherwise
// index past the table.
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
    // Handles 0 to 2 start out on the descriptors the configuration supplied, so they are left
    // alone here.
    for (uint16_t h = 3; h < HANDLE_COUNT; ++h) {
        if (handles[h] >= 0) close(handles[h]);
        handles[h] = -1;
    }
}

namespace {

// The DOS path at DS:DX as a host path below the drive root; false when it would leave it.
bool host_path(const Cpu& cpu, char* out, size_t size) {
    char dos_path[128];
    // Takes 127 bytes whatever the path's length; the zero put in the last byte ends the scans
    // below.
    copy_out(dos_path, {cpu.regs.dx, cpu.regs.ds}, sizeof dos_path - 1);
    dos_path[sizeof dos_path - 1] = '\0';
    const char* p = dos_path;
    if ((p[0] == 'C' || p[0] == 'c') && p[1] == ':') p += 2;
    int written = snprintf(out, size, "%s/", machine_config().drive_root);
    // snprintf returns the length it wanted, so a result of `size` or more means the root was cut
    // short.
    if (written < 0 || static_cast<size_t>(written) >= size) return false;
    size_t o = static_cast<size_t>(written);
    // C:\DATA\A.TXT becomes the root followed by //DATA/A.TXT; the host reads the doubled slash as
    // one.
    for (; *p != '\0' && o + 1 < size; ++p) out[o++] = *p == '\\' ? '/' : *p;
    out[o] = '\0';
    // The test is on the text alone, so a name such as A..B is refused too.
    return strstr(dos_path, "..") == nullptr;
}

// The lowest free entry wins: a program that closes handle 1 and then opens a file gets the file
// as handle 1, provided 0 is still open.
int free_handle() {
    for (int h = 0; h < HANDLE_COUNT; ++h) {
        if (handles[h] < 0) return h;
    }
    return -1;
}

void open_with(Cpu& cpu, int flags) {
    char path[512];
    if (!host_path(cpu, path, sizeof path)) return cpu.fail(ACCESS_DENIED);
    // Found before the host open, so a full table fails without creating or truncating a file.
    const int handle = free_handle();
    if (handle < 0) return cpu.fail(TOO_MANY_OPEN_FILES);
    const int fd = open(path, flags | O_CLOEXEC, 0644);
    if (fd < 0) return cpu.fail(code_for(errno));
    handles[handle] = fd;
    cpu.regs.ax = static_cast<uint16_t>(handle);
    cpu.succeed();
}

}  // namespace

void create_file(Cpu& cpu) { open_with(cpu, O_RDWR | O_CREAT | O_TRUNC); }

void open_file(Cpu& cpu) {
    static constexpr int modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // Only the low two bits choose the mode: AL = 42h gives 2, read and write. The value 3 has no
    // entry in the table.
    if ((cpu.al() & 3) == 3) return cpu.fail(INVALID_ACCESS_MODE);
    open_with(cpu, modes[cpu.al() & 3]);
}

void close_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    if (cpu.regs.bx >= 3) close(handles[cpu.regs.bx]);
    handles[cpu.regs.bx] = -1;
    cpu.succeed();
}

void read_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    // CX is at most 65535, so any count fits without a check, and the result fits AX. At end of
    // file AX is 0 and the call succeeds.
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
    // A short write still succeeds; the program learns of it by AX being less than CX.
    cpu.regs.ax = static_cast<uint16_t>(n);
    cpu.succeed();
}

void seek_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    if (cpu.al() > 2) return cpu.fail(INVALID_FUNCTION);
    // CX:DX is one signed number: FFFFh:FFFEh is -2, a move backwards from the current position or
    // the end.
    const auto offset = static_cast<int32_t>((static_cast<uint32_t>(cpu.regs.cx) << 16) | cpu.regs.dx);
    // AL's 0, 1 and 2 have the same values as SEEK_SET, SEEK_CUR and SEEK_END, so it is passed
    // unchanged.
    const off_t at = lseek(handles[cpu.regs.bx], offset, cpu.al());
    const auto position = static_cast<uint32_t>(at < 0 ? 0 : at);
    // The new position goes back in DX:AX: 12345h gives DX = 1 and AX = 2345h.
    cpu.regs.dx = static_cast<uint16_t>(position >> 16);
    cpu.regs.ax = static_cast<uint16_t>(position);
    cpu.succeed();
}

void duplicate_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    const int handle = free_handle();
    if (handle < 0) return cpu.fail(TOO_MANY_OPEN_FILES);
    // Both handles share one file offset, so a seek through either moves the other. The 3 keeps
    // the copy off the standard descriptor numbers.
    handles[handle] = fcntl(handles[cpu.regs.bx], F_DUPFD_CLOEXEC, 3);
    cpu.regs.ax = static_cast<uint16_t>(handle);
    cpu.succeed();
}

void force_duplicate_handle(Cpu& cpu) {
    if (!valid(cpu.regs.bx) || cpu.regs.cx >= HANDLE_COUNT) return cpu.fail(INVALID_HANDLE);
    if (handles[cpu.regs.cx] > 2) close(handles[cpu.regs.cx]);
    handles[cpu.regs.cx] = fcntl(handles[cpu.regs.bx], F_DUPFD_CLOEXEC, 3);
    cpu.succeed();
}

void lock_region(Cpu& cpu) {
    if (!valid(cpu.regs.bx)) return cpu.fail(INVALID_HANDLE);
    if (cpu.al() > 1) return cpu.fail(INVALID_FUNCTION);
    struct flock region{};
    region.l_type = cpu.al() == 0 ? F_WRLCK : F_UNLCK;
    region.l_whence = SEEK_SET;
    // CX:DX is the unsigned start and SI:DI the length: CX = 1, DX = 0 starts at byte 65536.
    region.l_start = static_cast<off_t>((static_cast<uint32_t>(cpu.regs.cx) << 16) | cpu.regs.dx);
    region.l_len = static_cast<off_t>((static_cast<uint32_t>(cpu.regs.si) << 16) | cpu.regs.di);
    // F_SETLK does not wait, so a region another process holds fails at once.
    if (fcntl(handles[cpu.regs.bx], F_SETLK, &region) < 0) return cpu.fail(LOCK_VIOLATION);
    cpu.succeed();
}

}  // namespace rig::emulated::dos
