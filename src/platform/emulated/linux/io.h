// Reading and writing host descriptors as DOS would: waiting where DOS waits, and never dying
// of SIGPIPE or SIGXFSZ. A failure is told by errno (dos/host_errors.h gives its DOS code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "platform/emulated/dos/handles.h"

namespace rig::emulated::dos {

// One read of at most `count` bytes; retries when interrupted or not ready. Returns the
// bytes read (0 at the end), or -1 with errno set.
ssize_t host_read(int fd, void* into, size_t count);

// Writes all `count` bytes unless the host refuses. Returns the bytes written; -1 with errno
// set only when nothing was written.
ssize_t host_write(const OpenFile& file, const void* from, size_t count);

// Whether the host limits the size of files (RLIMIT_FSIZE): read whenever DOS opens a file
// or finds a standard handle to be one, since a system call on every write would cost more
// than the write to a fast file itself.
extern bool size_limited;

// True when one write(2) to the file can raise no signal (SIGPIPE, SIGXFSZ), so that it
// may go to the host directly.
inline bool raises_no_signal(const OpenFile& file) {
    return file.kind == HostKind::device || (file.kind == HostKind::file && !size_limited);
}

// Pipes written with SIGPIPE held, as on a kernel that cannot write to one raising nothing;
// tests prove that way with it.
void hold_sigpipe_for_pipes();

// Takes the host's file size limit anew: when DOS opens a file or finds a standard handle
// to be one.
void note_size_limit();

// A write that failed with `error` because the disk (a regular file's file system) is full:
// DOS answers it with the count written, 0 when nothing fits, and carry clear.
bool disk_full(const OpenFile& file, int error);

// True when a read on the descriptor would not wait.
bool host_ready(int fd);

// The kind of device or file behind a descriptor; false when it is no open descriptor.
bool host_kind(int fd, HostKind& kind);

}  // namespace rig::emulated::dos
