// Region locks of host files, as other processes see them: open file description locks
// (F_OFD_SETLK), which contend between processes and between two descriptions of one
// process, and stay when some other descriptor of the file closes. Lengths of 0 mean "to
// the end of any file".
#pragma once

#include <cstdint>

namespace rig::os {

enum class RegionLock : uint8_t {
    shared,     // a read lock: all a descriptor open for reading alone can take
    exclusive,  // a write lock
    none,       // the region's lock given back
};

// Takes (or gives back) the lock of `length` bytes from `start` through `fd`; 0, or the
// host's error number (EAGAIN or EACCES: another holds some of it).
int lock_region(int fd, RegionLock lock, uint32_t start, uint32_t length);

// 1 when another description holds a lock on some of the region, 0 when nobody does; else
// the host cannot tell, and its error number is given negated.
int region_taken(int fd, uint32_t start, uint32_t length);

// Another holds a lock on some of the bytes, as far as the host can tell: where it has no
// open file description locks (before Linux 3.15, or refused by a filter), the classic query
// sees every other process's locks, of either kind; where it cannot tell either, nobody can
// say the bytes are free.
bool held_by_another(int fd, int64_t start, int64_t length);

}  // namespace rig::os
