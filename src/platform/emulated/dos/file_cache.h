// Reads of host files served from a shared mapping of the file, without a host call per
// read or seek. A mapping shows other processes' writes at once; what it cannot show by
// itself is a change of the file's size. So each mapped file is watched (inotify): any
// write or truncation by anyone queues an event, whose news (the process's news ring, or
// where the host has none a signal) marks the mapping stale, and the next read or seek then
// asks the host for the size again first. A truncation that races with a copy from the
// mapping is caught (SIGBUS, in one handler that guards every copy: nothing else can stop
// a copy midway) and that read goes to the host.
// Only a regular file opened for reading alone is mapped; positions and bytes a program
// sees are those of the file either way.
#pragma once

#include <cstdint>

#include "rig/platform/emulated/dos/open_files.h"
#include "rig/platform/far_ptr.h"

namespace rig::emulated::dos {

// The cache of the open file in slot `open_file` (0-19), empty, for a file just opened.
FileCache* fresh_cache(uint16_t open_file, int fd);

// A read of `count` bytes at the file's position into emulated memory from the mapping:
// true when served, with the bytes read in `got`. False: the caller reads from the host,
// whose position is then the file's.
bool cached_read(FileCache& cache, FarPtr into, uint16_t count, uint16_t& got);

// Whether the mapping serves the file now with nothing to ask the host first: it is mapped
// and nobody wrote to the file since its size was last asked, as far as the news taken
// last tells (take_news, news_ring.h: the caller takes it first). Nearly every read and seek
// then takes read_fresh or seek_fresh, which make no host call; the calls above do the rest.
bool fresh(const FileCache& cache);

// cached_read of a fresh cache: the bytes read, or -1 only when the file was cut under the
// copy: the mapping is then given up and the caller reads from the host.
int32_t read_fresh(FileCache& cache, FarPtr into, uint16_t count);

// cached_seek of a fresh cache: the new position.
uint32_t seek_fresh(FileCache& cache, uint8_t mode, uint32_t offset);

// The file's position while the mapping serves it (the host descriptor's is then not the
// file's): true with it in `position`, false when the host's position is the file's.
bool cached_position(const FileCache& cache, uint32_t& position);

// Moves the position as DOS does (mode 0, 1 or 2; 32 bits, wrapping); false as above.
bool cached_seek(FileCache& cache, uint8_t mode, uint32_t offset, uint32_t& position);

// Gives up the mapping and the watch, the host descriptor left at the file's position.
void drop_cache(FileCache& cache);

}  // namespace rig::emulated::dos
