// DOS file handles over host file descriptors: 3Ch create, 3Dh open, 3Eh close, 3Fh read,
// 40h write, 41h delete, 42h seek, 45h duplicate, 46h force duplicate.
#include <bit>
#include <cerrno>

#include "rig/platform/emulated/os/descriptors.h"
#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/devices.h"
#include "rig/platform/emulated/dos/drive.h"
#include "rig/platform/emulated/dos/file_cache.h"
#include "rig/platform/emulated/dos/open_files.h"
#include "rig/platform/emulated/dos/os_errors.h"
#include "rig/platform/emulated/dos/locks.h"
#include "rig/platform/emulated/dos/sharing.h"
#include "rig/platform/emulated/dos/write.h"
#include "rig/platform/emulated/os/confinement.h"
#include "rig/platform/emulated/os/mappings.h"
#include "rig/platform/emulated/os/io.h"
#include "rig/platform/emulated/os/news_ring.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::emulated::dos {

// Every handle names at most one open file, so as many open files as handles suffice.
constinit OpenFile open_files[HANDLE_COUNT] = {};
int8_t handles[HANDLE_COUNT] = {NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN,
                                NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN,
                                NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN, NOT_OPEN};
const MachineConfig* reattach_from = nullptr;

namespace {

constexpr uint8_t ACCESS_LIMIT = 2;  // 0 read, 1 write, 2 both
constexpr uint16_t VOLUME_OR_FOLDER = 0x18;
constexpr uint16_t READ_ONLY = 0x01;

// Bit h is set while handle h names an open file: the lowest free handle, and the handles a
// program's end closes, are found without a walk over all of them.
uint32_t named = 0;

// Bytes between the host and emulated memory that lie in no one piece of it, taken when
// first needed.
uint8_t* scratch_bytes = nullptr;

uint8_t* scratch() {
    if (scratch_bytes == nullptr) scratch_bytes = static_cast<uint8_t*>(os::host_pages(0x10000, "no host memory for a transfer"));
    return scratch_bytes;
}

void reattach_when_due() {
    if (reattach_from != nullptr) reset_handles(*reattach_from);
}

int free_handle() {
    reattach_when_due();
    const int h = std::countr_one(named);
    return h < HANDLE_COUNT ? h : -1;
}

void name_file(int handle, int8_t index) {
    handles[handle] = index;
    named |= 1u << handle;
}

// The open file behind a handle as it is: a standard one's kind and access perhaps not asked yet.
OpenFile* named_file(uint16_t handle) {
    reattach_when_due();
    return named_in_table(handle);
}

int8_t free_open_file() {
    for (int8_t i = 0; i < static_cast<int8_t>(HANDLE_COUNT); ++i) {
        if (open_files[i].references == 0) return i;
    }
    return NOT_OPEN;  // cannot happen: a free handle leaves an open file free
}

// Takes the last reference: locks, kept device bytes and the descriptor go. False when the
// host reports that written data did not reach the file.
bool release(OpenFile& file) {
    if (--file.references != 0) return true;
    forget_locks(file);
    end_lock_watch(file);
    if (file.cache != nullptr) drop_cache(*file.cache);
    const bool closed = file.borrowed || os::close_descriptor(file.fd);
    file = OpenFile{};
    return closed;
}

bool close_slot(uint16_t handle) {
    const int8_t index = handles[handle];
    handles[handle] = NOT_OPEN;
    named &= ~(1u << handle);
    return release(open_files[index]);
}

// What DOS keeps of a file it knows: its kind and access, a device's input, the cache of a
// file opened for reading alone.
void describe(OpenFile& file, bool readable, bool writable, os::HostKind kind) {
    const auto index = static_cast<uint16_t>(&file - open_files);
    file.deferred = false;
    file.readable = readable;
    file.writable = writable;
    file.kind = kind;
    if (file.is_device()) file.input = fresh_input(index);
    if (!file.is_device()) file.locks = fresh_lock_watch(index);
    if (!file.is_device() && !writable) file.cache = fresh_cache(index, file.fd);
}

OpenFile& take_open_file(int handle, int fd, bool borrowed) {
    const int8_t index = free_open_file();
    OpenFile& file = open_files[index];
    file = {.fd = fd, .references = 1, .borrowed = borrowed};
    name_file(handle, index);
    return file;
}

// A standard descriptor's kind and access, asked of the host when DOS first needs them. One
// the host has closed since the handles were set answers as a file that is gone: invalid
// handle to reads, writes and moves.
void learn(OpenFile& file) {
    os::HostKind kind = os::HostKind::file;
    const bool open = os::host_kind(file.fd, kind);
    const os::Access access = open ? os::descriptor_access(file.fd) : os::Access::read_write;
    if (open && kind == os::HostKind::file) os::note_size_limit();
    describe(file, access != os::Access::write, access != os::Access::read, kind);
}

void open_with(Cpu& cpu, uint8_t access, Creation creation, bool read_only) {
    const int handle = free_handle();
    if (handle < 0) return cpu.fail(TOO_MANY_OPEN_FILES);
    uint16_t error = 0;
    const int opened = open_dos_file(make_far(cpu.regs.ds, cpu.regs.dx), access, creation, read_only, error);
    if (opened < 0) return cpu.fail(error);
    const int fd = os::above_standard(opened);
    if (fd < 0) return cpu.fail(TOO_MANY_OPEN_FILES);
    os::HostKind kind = os::HostKind::file;
    os::host_kind(fd, kind);
    os::note_size_limit();
    describe(take_open_file(handle, fd, false), access != 1, access != 0, kind);
    cpu.regs.ax = static_cast<uint16_t>(handle);
    cpu.succeed();
}

void succeed_with(Cpu& cpu, uint16_t ax) {
    cpu.regs.ax = ax;
    cpu.succeed();
}

// DOS's write of 0 bytes to a file sets its size to the position.
void cut_at_position(Cpu& cpu, const OpenFile& file) {
    const int64_t at = os::host_position(file.fd);
    if (at < 0) return cpu.fail(write_error_code(errno, file.fd));
    if (const int error = os::host_truncate(file.fd, at)) return cpu.fail(write_error_code(error, file.fd));
    succeed_with(cpu, 0);
}

// A read that the file's cache does not serve.
void read_from_host(Cpu& cpu, const OpenFile& file, FarPtr into, uint16_t count) {
    uint8_t* span = contiguous(into, count);
    uint8_t* const to = span != nullptr ? span : scratch();
    const ssize_t n = os::host_read(file.fd, to, count);
    if (n < 0) return cpu.fail(read_error_code(errno, file.fd));
    if (span == nullptr) copy_in(into, to, static_cast<uint32_t>(n));
    succeed_with(cpu, static_cast<uint16_t>(n));
}

void read_file(Cpu& cpu, const OpenFile& file) {
    const FarPtr into = make_far(cpu.regs.ds, cpu.regs.dx);
    const uint16_t count = cpu.regs.cx;
    uint16_t got = 0;
    if (file.cache != nullptr && cached_read(*file.cache, into, count, got)) return succeed_with(cpu, got);
    read_from_host(cpu, file, into, count);
}

// DOS keeps a file's position as an unsigned 32-bit number: moves wrap around 4 GiB. From
// a host position past that (a read or write went beyond, or the file is larger), the move
// is signed and must land within 32 bits; else it is a seek error and the file stays put.
// This is a move that the file's cache does not serve.
void seek_on_host(Cpu& cpu, const OpenFile& file, uint8_t mode, uint32_t offset) {
    const int64_t base = mode == 0 ? 0 : mode == 1 ? os::host_position(file.fd) : os::host_size(file.fd);
    if (base < 0) return cpu.fail(INVALID_HANDLE);
    constexpr int64_t DOS_LIMIT = 0xFFFFFFFF;
    const int64_t beyond = base + static_cast<int32_t>(offset);
    if (base > DOS_LIMIT && (beyond < 0 || beyond > DOS_LIMIT)) return cpu.fail(SEEK_ERROR);
    const uint32_t position = static_cast<uint32_t>(base) + offset;
    if (!os::host_seek(file.fd, position)) return cpu.fail(INVALID_HANDLE);
    cpu.regs.dx = static_cast<uint16_t>(position >> 16);
    succeed_with(cpu, static_cast<uint16_t>(position));
}

void seek_file(Cpu& cpu, const OpenFile& file, uint8_t mode, uint32_t offset) {
    uint32_t cached = 0;
    if (file.cache != nullptr && cached_seek(*file.cache, mode, offset, cached)) {
        cpu.regs.dx = static_cast<uint16_t>(cached >> 16);
        return succeed_with(cpu, static_cast<uint16_t>(cached));
    }
    seek_on_host(cpu, file, mode, offset);
}

}  // namespace

OpenFile* open_file_of(uint16_t handle) {
    OpenFile* file = named_file(handle);
    if (file != nullptr && file->deferred) learn(*file);
    return file;
}

void close_all_handles() {
    while (named != 0) close_slot(static_cast<uint16_t>(std::countr_zero(named)));
}

// Handles 0-2 over the configured host descriptors (borrowed: never closed here); a
// descriptor that is -1 or not open on the host leaves its handle closed. The kernel is
// asked of each: a thread of the program may open or close a descriptor while the PC opens
// its own, so no number the PC was given tells which were open. What each is waits until
// DOS first needs it: a program that writes one line to handle 2 asks the host about that
// one alone.
void reset_handles(const MachineConfig& config) {
    reattach_from = nullptr;
    close_all_handles();
    os::confine_below(config.drive_root);
    for (int h = 0; h < 3; ++h) {
        const int fd = config.standard_fds[h];
        if (fd < 0 || !os::descriptor_open(fd)) continue;
        take_open_file(h, fd, true).deferred = true;
    }
}

void end_handles(const MachineConfig& config) {
    close_all_handles();
    reattach_from = &config;
}

void create_file(Cpu& cpu) {
    if ((cpu.regs.cx & VOLUME_OR_FOLDER) != 0) return cpu.fail(ACCESS_DENIED);
    open_with(cpu, ACCESS_LIMIT, Creation::create, (cpu.regs.cx & READ_ONLY) != 0);
}

// AL: the access in bits 0-2; the sharing and inheritance bits above are taken and not kept.
void open_file(Cpu& cpu) {
    const auto access = static_cast<uint8_t>(cpu.al() & 0x07);
    if (access > ACCESS_LIMIT) return cpu.fail(INVALID_ACCESS_MODE);
    open_with(cpu, access, Creation::open_existing, false);
}

void close_handle(Cpu& cpu) {
    if (named_file(cpu.regs.bx) == nullptr) return cpu.fail(INVALID_HANDLE);
    if (!close_slot(cpu.regs.bx)) return cpu.fail(WRITE_FAULT);
    cpu.succeed();
}

namespace {

// A read or seek of a file opened for reading alone, its mapping fresh, nothing due to the
// handles and no asking due for locks, as nearly all of them are, takes the quick way: no
// host call and no frame of the general way, which gives the same answer in that case and
// serves every other. The file of such a handle, else null; null too when news of other
// processes' writes and locks waits, which the general way takes (taking it here would
// cost the quick way a frame).
const OpenFile* quick_file(uint16_t handle) {
    const OpenFile* file = named_in_table(handle);
    if (file == nullptr || os::news_waiting()) return nullptr;
    return file->cache != nullptr && fresh(*file->cache) ? file : nullptr;
}

// Not inlined, nor is seek_any: the quick way would set up their frames on every raise.
[[gnu::noinline]] void read_any(Cpu& cpu) {
    OpenFile* file = open_file_of(cpu.regs.bx);
    if (file == nullptr) return cpu.fail(INVALID_HANDLE);
    if (!file->readable) return cpu.fail(ACCESS_DENIED);
    if (const uint16_t code = region_check(*file, cpu.regs.cx)) return cpu.fail(code);
    if (!file->is_device()) return read_file(cpu, *file);
    uint16_t error = 0;
    const int32_t n = device_read(*file, make_far(cpu.regs.ds, cpu.regs.dx), cpu.regs.cx, error);
    if (n < 0) return cpu.fail(error);
    succeed_with(cpu, static_cast<uint16_t>(n));
}

uint32_t offset_of(const Cpu& cpu) { return (static_cast<uint32_t>(cpu.regs.cx) << 16) | cpu.regs.dx; }

void answer_position(Cpu& cpu, uint32_t position) {
    cpu.regs.dx = static_cast<uint16_t>(position >> 16);
    succeed_with(cpu, static_cast<uint16_t>(position));
}

[[gnu::noinline]] void seek_any(Cpu& cpu) {
    OpenFile* file = open_file_of(cpu.regs.bx);
    if (file == nullptr) return cpu.fail(INVALID_HANDLE);
    const uint8_t mode = cpu.al();
    if (mode > 2) return cpu.fail(INVALID_FUNCTION);
    if (!file->is_device()) return seek_file(cpu, *file, mode, offset_of(cpu));
    answer_position(cpu, device_seek(*file, mode, offset_of(cpu)));
}

}  // namespace

void read_handle(Cpu& cpu) {
    const OpenFile* file = quick_file(cpu.regs.bx);
    if (file == nullptr || !file->readable || locks_due(*file)) return read_any(cpu);
    const int32_t got = read_fresh(*file->cache, make_far(cpu.regs.ds, cpu.regs.dx), cpu.regs.cx);
    // The file was cut under the copy and its mapping given up: the general way reads it
    // from the host.
    if (got < 0) return read_any(cpu);
    succeed_with(cpu, static_cast<uint16_t>(got));
}

void write_rest(Cpu& cpu, const OpenFile& file, const uint8_t* span, uint16_t count, size_t done) {
    const ssize_t rest = os::host_write(file.host(), span + done, count - done);
    if (rest < 0 && done == 0 && !os::disk_full(file.kind, errno)) return cpu.fail(write_error_code(errno, file.fd));
    succeed_with(cpu, static_cast<uint16_t>(done + static_cast<size_t>(rest < 0 ? 0 : rest)));
}

void write_any(Cpu& cpu) {
    const OpenFile* file = open_file_of(cpu.regs.bx);
    if (file == nullptr) return cpu.fail(INVALID_HANDLE);
    if (!file->writable) return cpu.fail(ACCESS_DENIED);
    const uint16_t count = cpu.regs.cx;
    if (const uint16_t code = region_check(*file, count)) return cpu.fail(code);
    if (count == 0) return file->is_device() ? succeed_with(cpu, 0) : cut_at_position(cpu, *file);
    const FarPtr from = make_far(cpu.regs.ds, cpu.regs.dx);
    const uint8_t* span = contiguous(from, count);
    if (span == nullptr) {
        copy_out(scratch(), from, count);
        span = scratch();
    }
    write_rest(cpu, *file, span, count, 0);
}

void delete_file(Cpu& cpu) {
    const uint16_t code = delete_dos_file(make_far(cpu.regs.ds, cpu.regs.dx));
    if (code != 0) return cpu.fail(code);
    cpu.succeed();
}

void seek_handle(Cpu& cpu) {
    const OpenFile* file = quick_file(cpu.regs.bx);
    const uint8_t mode = cpu.al();
    if (file == nullptr || mode > 2) return seek_any(cpu);
    answer_position(cpu, seek_fresh(*file->cache, mode, offset_of(cpu)));
}

// The new handle names the same open file: one position, one device input, one set of locks
// (and of a standard handle not yet used, one asking of the host when either is).
void duplicate_handle(Cpu& cpu) {
    OpenFile* file = named_file(cpu.regs.bx);
    if (file == nullptr) return cpu.fail(INVALID_HANDLE);
    const int handle = free_handle();
    if (handle < 0) return cpu.fail(TOO_MANY_OPEN_FILES);
    name_file(handle, handles[cpu.regs.bx]);
    ++file->references;
    succeed_with(cpu, static_cast<uint16_t>(handle));
}

// CX becomes another name of BX's open file; what CX named before is closed first.
void force_duplicate_handle(Cpu& cpu) {
    OpenFile* file = named_file(cpu.regs.bx);
    const uint16_t target = cpu.regs.cx;
    if (file == nullptr || target >= HANDLE_COUNT) return cpu.fail(INVALID_HANDLE);
    if (target == cpu.regs.bx) return cpu.succeed();
    if (handles[target] != NOT_OPEN) close_slot(target);
    name_file(target, handles[cpu.regs.bx]);
    ++file->references;
    cpu.succeed();
}

}  // namespace rig::emulated::dos
