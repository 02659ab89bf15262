/*
 * Opens, creates, examines, searches and removes entries of host folders. Whole paths go through
 * open_below_root, while single entries are named relative to a folder descriptor opened earlier,
 * so those calls keep to that folder even if it is renamed meanwhile. Calls that give a descriptor
 * answer a negated errno; entry_status and remove_entry answer a positive one, or 0 for success.
 */
#include "rig/platform/emulated/os/folders.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rig/platform/emulated/os/confinement.h"

namespace rig::os {

namespace {

constexpr int ACCESS_FLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};

EntryStatus status_from(const struct stat& status) {
    const EntryKind kind = S_ISREG(status.st_mode) ? EntryKind::regular
                           : S_ISDIR(status.st_mode) ? EntryKind::folder
                           : S_ISFIFO(status.st_mode) ? EntryKind::fifo
                                                      : EntryKind::other;
    // Just the owner's write bit counts: mode 0644 gives true, 0444 false, whoever runs the
    // process.
    return {kind, (status.st_mode & S_IWUSR) != 0};
}

// The descriptor, or the host's error negated.
int or_error(int fd) { return fd >= 0 ? fd : -errno; }

}  // namespace

int open_folder(const char* folder) { return or_error(open_below_root(folder, O_RDONLY | O_DIRECTORY, 0)); }

// O_PATH needs no read permission on the folder, but its descriptor can only name entries, not
// list them as find_entry does.
int name_folder(const char* folder) { return or_error(open_below_root(folder, O_PATH | O_DIRECTORY, 0)); }

// O_NONBLOCK stays on the descriptor after the opening, until make_blocking clears it.
int open_existing(const char* path, Access access) {
    return or_error(open_below_root(path, ACCESS_FLAGS[static_cast<int>(access)] | O_NONBLOCK, 0));
}

int create_new(const char* path, bool read_only) {
    return or_error(open_below_root(path, O_RDWR | O_CREAT | O_EXCL, read_only ? 0444 : 0666));
}

bool status_of(int fd, EntryStatus& status) {
    struct stat host {};
    if (fstat(fd, &host) != 0) return false;
    status = status_from(host);
    return true;
}

int entry_status(int folder_fd, const char* name, EntryStatus& status) {
    struct stat host {};
    if (fstatat(folder_fd, name, &host, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    status = status_from(host);
    return 0;
}

void make_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

// A successful fdopendir owns the descriptor and closedir closes it; after a failed one it must be
// closed here.
bool find_entry(int folder_fd, char* name, bool (*matches)(const char* entry, const char* name)) {
    DIR* folder = fdopendir(folder_fd);
    if (folder == nullptr) {
        close(folder_fd);
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        if (matches(entry->d_name, name)) {
            std::strcpy(name, entry->d_name);  // a match has the same length
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

// Without AT_REMOVEDIR the host refuses to remove a folder.
int remove_entry(int folder_fd, const char* name) { return unlinkat(folder_fd, name, 0) == 0 ? 0 : errno; }

}  // namespace rig::os
