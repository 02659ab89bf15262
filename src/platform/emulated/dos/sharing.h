// Sharing as DOS gives it: a read or a write into a region that another holder (another
// handle opened apart, or another process) has locked with 5Ch fails with a lock violation.
// Host locks are advisory, so every read and write of the emulated DOS asks first.
//
// Asking the host costs system calls, more than a small write to a fast file. So every
// emulated PC on the host shares one word (in /dev/shm) that tells whether any process holds
// DOS region locks at all: while it is 0, a read or write asks nothing. A process announces
// itself there, and holds a read lock on the word's file, while it holds any region lock;
// the word of a process that died holding locks is set right by the next one that asks.
#pragma once

#include <cstdint>

#include "platform/emulated/dos/handles.h"

namespace rig::emulated::dos {

// False when the shared word, once found, says that no process holds region locks now: every
// region_check is then 0. True otherwise, the word not yet looked for included.
bool region_locks_maybe_held();

// 0 when `count` bytes from the file's position are free of every other holder's locks;
// LOCK_VIOLATION when some of them are not. Every read and write path calls it first.
uint16_t region_check(const OpenFile& file, uint16_t count);

// Whether this process holds region locks now (the region locks call it after each change).
void announce_locks(bool holding);

// At boot: the shared word is looked for again if it could not be had before.
void reset_sharing();

}  // namespace rig::emulated::dos
