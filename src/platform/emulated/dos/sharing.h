// Sharing as DOS gives it: a read or a write into a region that another holder (another
// handle opened apart, or another process, of this user or another, librig's or not) has
// locked fails with a lock violation. Host locks are advisory, so a read or write asks the
// host whether another holds locks on the file; nothing is shared with other processes to
// spare the asking, so nothing another user can write decides it.
//
// The asking costs a system call, more than a small write and far more than a read served
// from the file's mapping. So once DOS has read or written a file a few times, the file is
// watched (inotify, one instance in each process) for every opening and closing of it by
// any process, and the host is asked whether anybody else has the file open at all: a
// write lease, taken and given back at once, is granted only while the file's one open
// file description is ours. Every lock of another holder, an open file description lock
// or a classic POSIX one, belongs to an open file description of the file, so then there
// is none, and any opening since comes as news (by the process's news ring, or where the
// host has none by a signal). A watched file found so, with no opening heard since, is
// asked nothing. Once another has the file open, every transfer asks the host, until news
// of a closing lets the lease be tried again. Where the host refuses the lease (a file not
// ours, leases off, a filter) or the descriptor is a borrowed one, every transfer asks.
#pragma once

#include <cstdint>

#include "rig/platform/emulated/dos/open_files.h"

namespace rig::emulated::dos {

// The lock watch of the open file in slot `open_file` (0-19), for a regular file just
// opened: its reads and writes ask the host.
LockWatch* fresh_lock_watch(uint16_t open_file);

// Ends the watch of an open file whose last handle closes.
void end_lock_watch(const OpenFile& file);

// False when a read of the file needs no asking now: region_check would give 0. As far as
// the news taken last tells (take_news, news_ring.h: the caller takes it first); region_check
// takes it itself.
bool locks_due(const OpenFile& file);

// 0 when `count` bytes from the file's position are free of every other holder's locks;
// LOCK_VIOLATION when some of them are not. Every read and write path calls it first.
uint16_t region_check(const OpenFile& file, uint16_t count);

}  // namespace rig::emulated::dos
