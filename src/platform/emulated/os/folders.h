// Files and entries of host folders below drive C:'s root (confinement.h), as the DOS's
// drive opens, creates and deletes them. A failure is told by the host's error number,
// negated where a descriptor would be (dos/os_errors.h gives its DOS code).
#pragma once

#include <cstdint>

#include "rig/platform/emulated/os/descriptors.h"

namespace rig::os {

// A folder below the root, opened to read its entries or to name them; its descriptor, or
// the host's error negated.
int open_folder(const char* folder);
int name_folder(const char* folder);

// The existing file at `path` below the root, opened with `access` and never waiting (a FIFO
// is there whether or not its other end is); its descriptor, or the host's error negated.
int open_existing(const char* path, Access access);

// A new file at `path` below the root, for reading and writing, read-only for anyone who
// opens it later when `read_only`; its descriptor, or the host's error negated (EEXIST when
// there is one).
int create_new(const char* path, bool read_only);

enum class EntryKind : uint8_t { regular, folder, fifo, other };

struct EntryStatus {
    EntryKind kind = EntryKind::other;
    bool owner_writes = false;  // its owner may write it
};

// What the open file is; false when the host cannot tell.
bool status_of(int fd, EntryStatus& status);

// What the entry `name` of the folder open as `folder_fd` is, not following a link; 0, or
// the host's error number.
int entry_status(int folder_fd, const char* name, EntryStatus& status);

// Reads and writes of the descriptor wait from now on.
void make_blocking(int fd);

// Looks in the folder for an entry that `matches` `name` and puts its name there (of the
// same length); false when there is none. Takes `folder_fd`.
bool find_entry(int folder_fd, char* name, bool (*matches)(const char* entry, const char* name));

// Removes the entry `name` (no folder) of the folder open as `folder_fd`; 0, or the host's
// error number.
int remove_entry(int folder_fd, const char* name);

}  // namespace rig::os
