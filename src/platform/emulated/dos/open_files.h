// The emulated DOS's open files, as its file handle services and its locks share them.
// A handle (0-19) names an open file; duplicated handles name the same one, so they share
// its position, its device input and its locks, as DOS handles share a system file entry.
#pragma once

#include <cstdint>

#include "rig/platform/emulated/os/io.h"

namespace rig::emulated {
struct MachineConfig;
}

namespace rig::emulated::dos {

struct DeviceInput;
struct FileCache;
struct LockWatch;

struct OpenFile {
    int fd = -1;
    uint8_t references = 0;
    bool borrowed = false;  // one of the configured standard descriptors: never closed here
    bool deferred = false;  // a standard one whose kind and access are not asked yet
    bool readable = false;  // as DOS opened it
    bool writable = false;
    os::HostKind kind = os::HostKind::file;
    DeviceInput* input = nullptr;  // a device's, from its opening on
    FileCache* cache = nullptr;      // a file's opened for reading alone
    LockWatch* locks = nullptr;      // a file's: whether its reads and writes ask the host for locks

    bool is_device() const { return kind != os::HostKind::file; }
    os::HostFile host() const { return {fd, kind}; }
};

inline constexpr uint16_t HANDLE_COUNT = 20;

// The open file behind a handle, its kind and access known; null when the handle is not open.
OpenFile* open_file_of(uint16_t handle);

// The table itself (files.cpp keeps it), for the quick ways of the services: handle h names
// open_files[handles[h]], or nothing when that is NOT_OPEN. From a program's end until the
// next use of a handle, reattach_from is the configuration whose handles 0-2 are due.
inline constexpr int8_t NOT_OPEN = -1;
extern OpenFile open_files[HANDLE_COUNT];
extern int8_t handles[HANDLE_COUNT];
extern const MachineConfig* reattach_from;

// The open file a handle names in the table as it is, for a quick way: null when the
// handle is not open, and while handles 0-2 are due (the general way attaches them).
inline OpenFile* named_in_table(uint16_t handle) {
    if (reattach_from != nullptr || handle >= HANDLE_COUNT || handles[handle] == NOT_OPEN) return nullptr;
    return &open_files[handles[handle]];
}

}  // namespace rig::emulated::dos
