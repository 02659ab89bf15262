#include "rig/platform/emulated/dos/drive.h"

#include <cerrno>
#include <cstring>

#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/os_errors.h"
#include "rig/platform/emulated/dos/named_devices.h"
#include "rig/platform/emulated/dos/names.h"
#include "rig/platform/emulated/os/descriptors.h"
#include "rig/platform/emulated/os/folders.h"
#include "rig/platform/emulated/os/io.h"

namespace rig::emulated::dos {

namespace {

// DOS access 0 (read), 1 (write) or 2 (both).
os::Access access_of(uint8_t access) { return static_cast<os::Access>(access); }

// Looks in the folder for an entry named like `name` in another case; takes `folder_fd`.
bool match_in(int folder_fd, char* name) { return os::find_entry(folder_fd, name, same_name); }

// DOS names match whatever their case: each component that does not exist as written is
// replaced by an entry that matches it, up to the first that matches nothing. True when
// something changed.
bool fold_case(HostPath& host) {
    bool changed = false;
    const size_t length = std::strlen(host.text);
    for (size_t start = 0; start < length;) {
        size_t end = start;
        while (end < length && host.text[end] != '/') ++end;
        char folder[HOST_PATH_SIZE];
        folder_before(host, start, folder);
        char name[HOST_PATH_SIZE];
        std::memcpy(name, host.text + start, end - start);
        name[end - start] = '\0';
        const int folder_fd = os::open_folder(folder);
        if (folder_fd < 0) return changed;
        os::EntryStatus status;
        if (os::entry_status(folder_fd, name, status) == 0) {
            os::close_descriptor(folder_fd);
        } else if (match_in(folder_fd, name)) {
            std::memcpy(host.text + start, name, end - start);
            changed = true;
        } else {
            return changed;
        }
        start = end + 1;
    }
    return changed;
}

// ENOENT: the file is missing, or a folder on the way to it is.
uint16_t missing_code(const HostPath& host) {
    char folder[HOST_PATH_SIZE];
    parent_of(host, folder);
    const int folder_fd = os::name_folder(folder);
    if (folder_fd < 0) return PATH_NOT_FOUND;
    os::close_descriptor(folder_fd);
    return FILE_NOT_FOUND;
}

Device device_of(const HostPath& host) {
    return host.names_file ? device_named(host.text + host.final_start) : Device::none;
}

int fail(uint16_t code, uint16_t& error) {
    error = code;
    return -1;
}

}  // namespace

int open_dos_file(FarPtr path, uint8_t access, Creation creation, bool read_only, uint16_t& error) {
    char dos_path[DOS_PATH_LIMIT];
    if (!read_dos_path(path, dos_path)) return fail(PATH_NOT_FOUND, error);
    HostPath host;
    if (const uint16_t code = host_path_of(dos_path, host)) return fail(code, error);
    if (const Device device = device_of(host); device != Device::none) {
        const int fd = open_device(device, access_of(access));
        return fd >= 0 ? fd : fail(open_error_code(-fd), error);
    }
    // Opening never waits: a FIFO is a character device, there whether or not its other end is.
    const os::Access opening = creation == Creation::create ? os::Access::read_write : access_of(access);
    int fd = os::open_existing(host.text, opening);
    if (fd == -ENOENT && fold_case(host)) fd = os::open_existing(host.text, opening);
    // A FIFO that nobody reads yet.
    if (fd == -ENXIO && access == 1) fd = os::open_existing(host.text, os::Access::read_write);
    bool created = false;
    if (fd == -ENOENT && creation == Creation::create) {
        fd = os::create_new(host.text, read_only);
        created = fd >= 0;
    }
    if (fd < 0) return fail(fd == -ENOENT ? missing_code(host) : open_error_code(-fd), error);
    os::EntryStatus status;
    os::status_of(fd, status);
    // A FIFO stays non-blocking: reads and writes wait for it with poll, as for any device.
    if (status.kind != os::EntryKind::fifo) os::make_blocking(fd);
    const bool regular = status.kind == os::EntryKind::regular;
    // A folder is no file to DOS; a file without write permission has the read-only attribute.
    const bool read_only_now = regular && !created && !status.owner_writes;
    if (status.kind == os::EntryKind::folder || (access != 0 && read_only_now)) {
        os::close_descriptor(fd);
        return fail(ACCESS_DENIED, error);
    }
    if (creation == Creation::create && !created && regular) {
        if (const int truncation = os::host_truncate(fd, 0)) {
            os::close_descriptor(fd);
            return fail(open_error_code(truncation), error);
        }
    }
    return fd;
}

uint16_t delete_dos_file(FarPtr path) {
    char dos_path[DOS_PATH_LIMIT];
    if (!read_dos_path(path, dos_path)) return PATH_NOT_FOUND;
    HostPath host;
    if (const uint16_t code = host_path_of(dos_path, host)) return code;
    if (!host.names_file || device_of(host) != Device::none) return ACCESS_DENIED;
    fold_case(host);
    char folder[HOST_PATH_SIZE];
    parent_of(host, folder);
    const int folder_fd = os::name_folder(folder);
    if (folder_fd == -ENOENT || folder_fd == -ENOTDIR) return PATH_NOT_FOUND;
    if (folder_fd < 0) return open_error_code(-folder_fd);
    const char* name = host.text + host.final_start;
    os::EntryStatus status;
    uint16_t code = 0;
    if (const int missing = os::entry_status(folder_fd, name, status)) {
        code = missing == ENOENT ? FILE_NOT_FOUND : open_error_code(missing);
    } else if (status.kind == os::EntryKind::folder || (status.kind == os::EntryKind::regular && !status.owner_writes)) {
        code = ACCESS_DENIED;
    } else if (const int refused = os::remove_entry(folder_fd, name)) {
        code = refused == ENOENT ? FILE_NOT_FOUND : open_error_code(refused);
    }
    os::close_descriptor(folder_fd);
    return code;
}

}  // namespace rig::emulated::dos
