// 5Ch: lock (AL 00h) or unlock (AL 01h) the region of BX's file from CX:DX, SI:DI bytes long.
//
// The host locks are open file description locks (F_OFD_SETLK): they contend between
// processes as DOS locks contend between machines, they also contend between two handles
// opened separately in one process, as DOS's do, and closing some other descriptor of the
// same file does not drop them (as it drops classic F_SETLK locks). As on DOS, a region is
// unlocked only as it was locked, and a region locked twice is a lock violation. DOS locks
// are exclusive whatever the handle's access; a process only ever releases locks it took
// (a forked copy shares its parent's descriptions, and with them the parent's locks). A
// lock is held through an open file description of the file, as every other process's is,
// which is all that the other processes' reads and writes need to meet it (sharing.h).
#include "rig/platform/emulated/dos/locks.h"

#include <cerrno>

#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/os/descriptors.h"
#include "rig/platform/emulated/os/process.h"
#include "rig/platform/emulated/os/region_locks.h"

namespace rig::emulated::dos {

namespace {

struct Lock {
    const OpenFile* file;  // null: the entry is free
    uint32_t start;
    uint32_t length;
    int32_t owner;  // the process that took it

    uint64_t end() const { return static_cast<uint64_t>(start) + length; }
};

constexpr uint16_t LOCK_LIMIT = 64;
constinit Lock locks[LOCK_LIMIT] = {};
uint16_t entries_used = 0;  // so that closing a file when nobody locks asks nothing

// 0, or the host's error number.
int host_lock(const OpenFile& file, os::RegionLock type, const Lock& region) {
    return os::lock_region(file.fd, type, region.start, region.length);
}

// 0 when nobody else holds a lock on some of the region; else the host's error number,
// EAGAIN when another does.
int taken_elsewhere(const OpenFile& file, const Lock& region) {
    const int taken = os::region_taken(file.fd, region.start, region.length);
    return taken == 0 ? 0 : taken > 0 ? EAGAIN : -taken;
}

// The host takes only a read lock through a descriptor open for reading alone. The region
// must then be free of every other lock, read locks too, before and after it is taken: of two
// taking it at once, the one that looks last sees the other and gives way. 0, or the host's
// error number, EAGAIN when another holds some of it.
int exclusive_lock(const OpenFile& file, const Lock& region) {
    if (os::descriptor_access(file.fd) != os::Access::read) return host_lock(file, os::RegionLock::exclusive, region);
    if (const int error = taken_elsewhere(file, region)) return error;
    if (const int error = host_lock(file, os::RegionLock::shared, region)) return error;
    const int error = taken_elsewhere(file, region);
    if (error != 0) host_lock(file, os::RegionLock::none, region);
    return error;
}

// Another holds some of the region: a lock violation. The host out of room for locks: the
// sharing buffer. Any other refusal is a host without these locks (EINVAL before Linux
// 3.15, or a filter's answer): as DOS without file sharing loaded, 5Ch is no function here.
uint16_t refusal(int error) {
    if (error == EAGAIN || error == EACCES) return LOCK_VIOLATION;
    return error == ENOLCK ? SHARING_BUFFER_EXCEEDED : INVALID_FUNCTION;
}

bool overlaps(const Lock& a, const Lock& b) { return a.start < b.end() && b.start < a.end(); }

void lock(Cpu& cpu, const OpenFile& file, const Lock& region) {
    Lock* free = nullptr;
    for (Lock& held : locks) {
        if (held.file == &file && overlaps(held, region)) return cpu.fail(LOCK_VIOLATION);
        if (held.file == nullptr && free == nullptr) free = &held;
    }
    if (free == nullptr) return cpu.fail(SHARING_BUFFER_EXCEEDED);
    if (const int error = exclusive_lock(file, region)) return cpu.fail(refusal(error));
    *free = region;
    ++entries_used;
    cpu.succeed();
}

void unlock(Cpu& cpu, const OpenFile& file, const Lock& region) {
    for (Lock& held : locks) {
        if (held.file == &file && held.start == region.start && held.length == region.length &&
            held.owner == region.owner) {
            host_lock(file, os::RegionLock::none, held);
            held = {};
            --entries_used;
            return cpu.succeed();
        }
    }
    cpu.fail(LOCK_VIOLATION);
}

}  // namespace

void lock_region(Cpu& cpu) {
    const OpenFile* file = open_file_of(cpu.regs.bx);
    if (file == nullptr) return cpu.fail(INVALID_HANDLE);
    if (cpu.al() > 1 || file->is_device()) return cpu.fail(INVALID_FUNCTION);
    const Lock region{file, (static_cast<uint32_t>(cpu.regs.cx) << 16) | cpu.regs.dx,
                      (static_cast<uint32_t>(cpu.regs.si) << 16) | cpu.regs.di, os::process_id()};
    // The host would take a length of 0 as "to the end of the file"; DOS locks nothing.
    if (region.length == 0) return cpu.succeed();
    if (cpu.al() == 0) return lock(cpu, *file, region);
    unlock(cpu, *file, region);
}

// Another process's entries (a forked copy's parent's) go from the table, their host locks
// stay with their owner.
void forget_locks(const OpenFile& file) {
    if (entries_used == 0) return;
    const int32_t self = os::process_id();
    for (Lock& held : locks) {
        if (held.file != &file) continue;
        if (held.owner == self) host_lock(file, os::RegionLock::none, held);  // a borrowed descriptor stays open
        held = {};
        --entries_used;
    }
}

}  // namespace rig::emulated::dos
