#include "platform/emulated/dos/drive.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/emulated/linux/descriptors.h"
#include "platform/emulated/dos/dos.h"
#include "platform/emulated/linux/io.h"
#include "platform/emulated/machine.h"
#include "platform/emulated/pc/memory.h"

namespace rig::emulated::dos {

namespace {

constexpr uint16_t DOS_PATH_LIMIT = 128;  // bytes, the NUL included
constexpr size_t HOST_PATH_SIZE = 256;
constexpr size_t MAX_DEPTH = DOS_PATH_LIMIT / 2;
constexpr int ACCESS_FLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};

int root_fd = -1;

// A path below the drive root, its components joined by '/'; "." for the root itself.
struct HostPath {
    char text[HOST_PATH_SIZE];
    size_t final_start;  // where the last component begins
    bool names_file;     // the last component is a name, not ".", ".." or the root
};

enum class Device : uint8_t {
    null,     // takes every byte, reads as the end
    console,  // the process's terminal, or without one the host's standard input and output
    absent,   // no printer, serial line or clock driver: reads as the end, writes fail
};

struct DeviceName {
    const char* name;
    Device device;
};

constexpr DeviceName DEVICES[] = {
    {"NUL", Device::null},     {"CON", Device::console},  {"PRN", Device::absent},  {"AUX", Device::absent},
    {"COM1", Device::absent},  {"COM2", Device::absent},  {"COM3", Device::absent}, {"COM4", Device::absent},
    {"LPT1", Device::absent},  {"LPT2", Device::absent},  {"LPT3", Device::absent}, {"CLOCK$", Device::absent},
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

bool same_name(const char* a, const char* b) {
    while (*a != '\0' && upper(*a) == upper(*b)) {
        ++a;
        ++b;
    }
    return upper(*a) == upper(*b);
}

// Wildcards and control characters name no file on DOS.
bool forbidden(char c) { return c == '*' || c == '?' || static_cast<unsigned char>(c) < 0x20; }

bool read_dos_path(FarPtr at, char (&out)[DOS_PATH_LIMIT]) {
    for (uint16_t i = 0; i < DOS_PATH_LIMIT; ++i) {
        out[i] = static_cast<char>(read8(at.advanced(i).linear()));
        if (out[i] == '\0') return true;
    }
    return false;
}

// A name as DOS keeps it: eight characters, a dot and three, the rest cut off. False for a
// name DOS refuses: one that begins with a dot or holds a second one.
bool dos_name(const char* begin, size_t n, char (&out)[13], size_t& length) {
    const char* dot = nullptr;
    for (const char* c = begin; c != begin + n; ++c) {
        if (*c != '.') continue;
        if (c == begin || dot != nullptr) return false;
        dot = c;
    }
    const size_t base = (dot != nullptr ? static_cast<size_t>(dot - begin) : n);
    length = base < 8 ? base : 8;
    std::memcpy(out, begin, length);
    const size_t extension = dot != nullptr ? n - base - 1 : 0;
    if (extension != 0) {
        out[length++] = '.';
        const size_t kept = extension < 3 ? extension : 3;
        std::memcpy(out + length, dot + 1, kept);
        length += kept;
    }
    return true;
}

// Lexical, as DOS resolves a path: "." stays, ".." climbs and may not climb above the root.
uint16_t parse(const char* p, HostPath& host) {
    if (p[0] != '\0' && p[1] == ':') {
        if (upper(p[0]) != 'C') return PATH_NOT_FOUND;
        p += 2;
    }
    if (*p == '\0') return FILE_NOT_FOUND;
    if (is_separator(*p)) ++p;  // from the root, which is also the current directory
    size_t length = 0;
    size_t cut[MAX_DEPTH];  // the length before each component kept
    size_t depth = 0;
    host.final_start = 0;
    for (;;) {
        const char* begin = p;
        while (*p != '\0' && !is_separator(*p)) ++p;
        const auto n = static_cast<size_t>(p - begin);
        const bool last = *p == '\0';
        host.names_file = false;
        if (n == 0) return PATH_NOT_FOUND;  // "A\\B", "DIR\", "C:\"
        if (n == 2 && begin[0] == '.' && begin[1] == '.') {
            if (depth == 0) return PATH_NOT_FOUND;
            length = cut[--depth];
        } else if (n != 1 || begin[0] != '.') {
            for (const char* c = begin; c != p; ++c) {
                if (forbidden(*c)) return last ? FILE_NOT_FOUND : PATH_NOT_FOUND;
            }
            char name[13];
            size_t kept = 0;
            if (!dos_name(begin, n, name, kept)) return last ? FILE_NOT_FOUND : PATH_NOT_FOUND;
            if (length + 1 + kept >= HOST_PATH_SIZE || depth == MAX_DEPTH) return PATH_NOT_FOUND;
            cut[depth++] = length;
            if (length != 0) host.text[length++] = '/';
            host.final_start = length;
            std::memcpy(host.text + length, name, kept);
            length += kept;
            host.names_file = true;
        }
        if (last) break;
        ++p;
    }
    if (length == 0) host.text[length++] = '.';
    host.text[length] = '\0';
    return 0;
}

// ---- Confinement without openat2 -----------------------------------------------------
// Where the host refuses openat2 (ENOSYS from an older kernel, EPERM from a seccomp filter),
// a path is walked one name at a time: each name is opened with O_NOFOLLOW in a folder
// already held, ".." goes back to the folder held one level up, and a link's text takes the
// place of its name. A link that is absolute or climbs above the root fails with EXDEV, as
// under RESOLVE_BENEATH, so both ways give the same DOS error codes.

constexpr size_t WALK_DEPTH = 64;
constexpr int LINK_LIMIT = 40;  // the kernel's own limit

bool walk_paths = false;  // openat2 is refused here, or a test forces the walk
bool walk_forced = false;
bool walk_decided = false;  // asked the first time a path is opened

// The folders held on the way down; the root itself is not owned.
class Folders {
public:
    ~Folders() {
        while (depth_ != 0) close(held_[--depth_]);
    }
    int current() const { return depth_ == 0 ? root_fd : held_[depth_ - 1]; }
    bool at_root() const { return depth_ == 0; }
    bool enter(int fd) {
        if (depth_ == WALK_DEPTH) {
            close(fd);
            errno = ENAMETOOLONG;
            return false;
        }
        held_[depth_++] = fd;
        return true;
    }
    void leave() { close(held_[--depth_]); }

private:
    int held_[WALK_DEPTH];
    size_t depth_ = 0;
};

// What is left to walk, with a link's text put in front of the rest when one is met.
class Pending {
public:
    bool start(const char* path) {
        const size_t n = std::strlen(path);
        if (n >= sizeof text_) return fail(ENAMETOOLONG);
        std::memcpy(text_, path, n + 1);
        at_ = 0;
        return true;
    }
    enum class Step : uint8_t { name, end, too_long };

    // The next name; `last` when no name follows it, `folder` when a separator does (the
    // name must then be a folder).
    Step next(const char*& name, bool& last, bool& folder) {
        while (text_[at_] == '/') ++at_;
        if (text_[at_] == '\0') return Step::end;
        size_t end = at_;
        while (text_[end] != '\0' && text_[end] != '/') ++end;
        if (end - at_ > NAME_MAX) return Step::too_long;
        std::memcpy(name_, text_ + at_, end - at_);
        name_[end - at_] = '\0';
        folder = text_[end] == '/';
        at_ = end;
        while (text_[end] == '/') ++end;
        last = text_[end] == '\0';
        name = name_;
        return Step::name;
    }
    // Replaces the name just taken by the text of the link of that name in `folder`. False
    // with errno: EINVAL when it is no link, EXDEV when the link leads out of the root.
    bool follow(int folder, int& links) {
        char target[PATH_MAX];
        const ssize_t n = readlinkat(folder, name_, target, sizeof target);
        if (n < 0) return false;
        if (++links > LINK_LIMIT) return fail(ELOOP);
        if (n == 0) return fail(ENOENT);
        if (target[0] == '/') return fail(EXDEV);
        const size_t length = static_cast<size_t>(n);
        const size_t rest = std::strlen(text_ + at_);
        if (length + rest >= sizeof text_) return fail(ENAMETOOLONG);
        std::memmove(text_ + length, text_ + at_, rest + 1);
        std::memcpy(text_, target, length);
        at_ = 0;
        return true;
    }

private:
    static bool fail(int error) {
        errno = error;
        return false;
    }

    char text_[PATH_MAX];
    char name_[NAME_MAX + 1];
    size_t at_ = 0;
};

int refuse(int error) {
    errno = error;
    return -1;
}

bool is_dot(const char* name) { return name[0] == '.' && name[1] == '\0'; }
bool is_dot_dot(const char* name) { return name[0] == '.' && name[1] == '.' && name[2] == '\0'; }

// A name that O_NOFOLLOW refused, or an O_PATH descriptor of a link: followed when it is a
// link, else the open's own error stands.
bool followed(Pending& pending, int folder, int& links, int error) {
    if (pending.follow(folder, links)) return true;
    if (errno == EINVAL) errno = error;
    return false;
}

int open_by_walking(const char* path, int flags, mode_t mode) {
    Folders folders;
    Pending pending;
    if (!pending.start(path)) return -1;
    int links = 0;
    const char* name = nullptr;
    bool last = false;
    bool folder = false;
    for (;;) {
        const Pending::Step step = pending.next(name, last, folder);
        if (step == Pending::Step::too_long) return refuse(ENAMETOOLONG);
        if (step == Pending::Step::end) break;
        if (is_dot_dot(name)) {
            if (folders.at_root()) return refuse(EXDEV);
            folders.leave();
            if (!last) continue;
            name = ".";  // a path ending in "..": the folder above is what it names
        }
        if (is_dot(name) && !last) continue;
        const int in = folders.current();
        if (!last) {
            const int fd = openat(in, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                if (!folders.enter(fd)) return -1;
            } else if ((errno != ENOTDIR && errno != ELOOP) || !followed(pending, in, links, errno)) {
                return -1;
            }
            continue;
        }
        const int fd = openat(in, name, flags | O_NOFOLLOW | (folder ? O_DIRECTORY : 0), mode);
        if (fd < 0) {
            if ((errno == ELOOP || errno == ENOTDIR) && followed(pending, in, links, errno)) continue;
            return -1;
        }
        struct stat status {};
        if ((flags & O_PATH) == 0 || fstat(fd, &status) != 0 || !S_ISLNK(status.st_mode)) return fd;
        close(fd);  // O_PATH opened the link itself
        if (!followed(pending, in, links, ELOOP)) return -1;
    }
    // Nothing but "." and separators: the folder reached.
    return openat(folders.current(), ".", flags, mode);
}

// ---- Confinement by openat2 ------------------------------------------------------------

// Resolved by the host below the root: a link that leads out of it, absolute or by "..",
// fails (EXDEV) instead of being followed.
long open_beneath(const char* path, const open_how& how) {
    for (int tries = 0;; ++tries) {
        const long fd = syscall(SYS_openat2, root_fd, path, &how, sizeof how);
        if (fd >= 0) return fd;
        // EAGAIN: a rename raced with the resolution.
        if ((errno != EINTR && errno != EAGAIN) || tries == 16) return -1;
    }
}

bool openat2_refused();

int open_below_root(const char* path, int flags, mode_t mode) {
    flags |= O_CLOEXEC | ((flags & O_PATH) != 0 ? 0 : O_NOCTTY);
    mode = (flags & O_CREAT) != 0 ? mode : 0;
    if (!walk_decided) {
        walk_decided = true;
        walk_paths = walk_forced || (root_fd >= 0 && openat2_refused());
    }
    if (walk_paths) return open_by_walking(path, flags, mode);
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(open_beneath(path, how));
}

// openat2 is there unless the kernel lacks it or a filter refuses it.
bool openat2_refused() {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const long fd = open_beneath(".", how);
    if (fd >= 0) close(static_cast<int>(fd));
    return fd < 0 && (errno == ENOSYS || errno == EPERM);
}

void folder_of(const char* text, size_t end, char (&folder)[HOST_PATH_SIZE]) {
    if (end == 0) {
        std::strcpy(folder, ".");
        return;
    }
    std::memcpy(folder, text, end - 1);
    folder[end - 1] = '\0';
}

// The folder that holds the path's last component.
void parent_of(const HostPath& host, char (&folder)[HOST_PATH_SIZE]) {
    const char* slash = std::strrchr(host.text, '/');
    folder_of(host.text, slash == nullptr ? 0 : static_cast<size_t>(slash - host.text) + 1, folder);
}

// Looks in the folder for an entry named like `name` in another case; takes `folder_fd`.
bool match_in(int folder_fd, char* name) {
    DIR* folder = fdopendir(folder_fd);
    if (folder == nullptr) {
        close(folder_fd);
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        if (same_name(entry->d_name, name)) {
            std::strcpy(name, entry->d_name);  // same_name: the same length
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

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
        folder_of(host.text, start, folder);
        char name[HOST_PATH_SIZE];
        std::memcpy(name, host.text + start, end - start);
        name[end - start] = '\0';
        const int folder_fd = open_below_root(folder, O_RDONLY | O_DIRECTORY, 0);
        if (folder_fd < 0) return changed;
        struct stat status {};
        if (fstatat(folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            close(folder_fd);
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

const DeviceName* device_for(const HostPath& host) {
    if (!host.names_file) return nullptr;
    const char* name = host.text + host.final_start;
    char base[9];
    size_t n = 0;
    for (; name[n] != '\0' && name[n] != '.' && n < 8; ++n) base[n] = name[n];
    if (name[n] != '\0' && name[n] != '.') return nullptr;
    base[n] = '\0';
    for (const DeviceName& device : DEVICES) {
        if (same_name(base, device.name)) return &device;
    }
    return nullptr;
}

// The console without a terminal: a copy of what handle 0 (for reading) or 1 stands for.
int console_without_terminal(uint8_t access) {
    const int standard = machine_config().standard_fds[access == 0 ? 0 : 1];
    const int fd = standard >= 0 ? fcntl(standard, F_DUPFD_CLOEXEC, 3) : -1;
    return fd >= 0 ? fd : open("/dev/null", ACCESS_FLAGS[access] | O_CLOEXEC);
}

// A device that is not there: one end of a connection whose other end is gone.
int absent_device() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    close(ends[1]);
    return ends[0];
}

int open_device(Device device, uint8_t access) {
    switch (device) {
        case Device::null: return open("/dev/null", ACCESS_FLAGS[access] | O_CLOEXEC);
        case Device::console: {
            const int fd = open("/dev/tty", ACCESS_FLAGS[access] | O_CLOEXEC | O_NOCTTY);
            return fd >= 0 ? fd : console_without_terminal(access);
        }
        case Device::absent: return absent_device();
    }
    return -1;
}

// ENOENT: the file is missing, or a folder on the way to it is.
uint16_t missing_code(const HostPath& host) {
    char folder[HOST_PATH_SIZE];
    parent_of(host, folder);
    const int folder_fd = open_below_root(folder, O_PATH | O_DIRECTORY, 0);
    if (folder_fd < 0) return PATH_NOT_FOUND;
    close(folder_fd);
    return FILE_NOT_FOUND;
}

int fail(uint16_t code, uint16_t& error) {
    error = code;
    return -1;
}

}  // namespace

int set_drive_root(const char* host_folder) {
    if (root_fd >= 0) close(root_fd);
    const int opened = open(host_folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    root_fd = above_standard(opened);
    walk_decided = false;
    return opened;
}

void set_confinement(Confinement confinement) {
    walk_forced = confinement == Confinement::walk;
    walk_decided = false;
}

int open_dos_file(FarPtr path, uint8_t access, Creation creation, bool read_only, uint16_t& error) {
    char dos_path[DOS_PATH_LIMIT];
    if (!read_dos_path(path, dos_path)) return fail(PATH_NOT_FOUND, error);
    HostPath host;
    if (const uint16_t code = parse(dos_path, host)) return fail(code, error);
    if (const DeviceName* device = device_for(host)) {
        const int fd = open_device(device->device, access);
        return fd >= 0 ? fd : fail(open_error_code(errno), error);
    }
    // Opening never waits: a FIFO is a character device, there whether or not its other end is.
    const int flags = (creation == Creation::create ? O_RDWR : ACCESS_FLAGS[access]) | O_NONBLOCK;
    int fd = open_below_root(host.text, flags, 0);
    int cause = errno;
    if (fd < 0 && cause == ENOENT && fold_case(host)) {
        fd = open_below_root(host.text, flags, 0);
        cause = errno;
    }
    if (fd < 0 && cause == ENXIO && access == 1) {  // a FIFO that nobody reads yet
        fd = open_below_root(host.text, O_RDWR | O_NONBLOCK, 0);
        cause = errno;
    }
    bool created = false;
    if (fd < 0 && cause == ENOENT && creation == Creation::create) {
        fd = open_below_root(host.text, O_RDWR | O_CREAT | O_EXCL, read_only ? 0444 : 0666);
        cause = errno;
        created = fd >= 0;
    }
    if (fd < 0) return fail(cause == ENOENT ? missing_code(host) : open_error_code(cause), error);
    struct stat status {};
    fstat(fd, &status);
    // A FIFO stays non-blocking: reads and writes wait for it with poll, as for any device.
    if (!S_ISFIFO(status.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool regular = S_ISREG(status.st_mode);
    // A folder is no file to DOS; a file without write permission has the read-only attribute.
    const bool read_only_now = regular && !created && (status.st_mode & S_IWUSR) == 0;
    if (S_ISDIR(status.st_mode) || (access != 0 && read_only_now)) {
        close(fd);
        return fail(ACCESS_DENIED, error);
    }
    if (creation == Creation::create && !created && regular && ftruncate(fd, 0) != 0) {
        const int truncation = errno;
        close(fd);
        return fail(open_error_code(truncation), error);
    }
    return fd;
}

uint16_t delete_dos_file(FarPtr path) {
    char dos_path[DOS_PATH_LIMIT];
    if (!read_dos_path(path, dos_path)) return PATH_NOT_FOUND;
    HostPath host;
    if (const uint16_t code = parse(dos_path, host)) return code;
    if (!host.names_file || device_for(host) != nullptr) return ACCESS_DENIED;
    fold_case(host);
    char folder[HOST_PATH_SIZE];
    parent_of(host, folder);
    const int folder_fd = open_below_root(folder, O_PATH | O_DIRECTORY, 0);
    if (folder_fd < 0) return errno == ENOENT || errno == ENOTDIR ? PATH_NOT_FOUND : open_error_code(errno);
    const char* name = host.text + host.final_start;
    struct stat status {};
    uint16_t code = 0;
    if (fstatat(folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        code = errno == ENOENT ? FILE_NOT_FOUND : open_error_code(errno);
    } else if (S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0)) {
        code = ACCESS_DENIED;
    } else if (unlinkat(folder_fd, name, 0) != 0) {
        code = errno == ENOENT ? FILE_NOT_FOUND : open_error_code(errno);
    }
    close(folder_fd);
    return code;
}

}  // namespace rig::emulated::dos
