#include "rig/platform/emulated/os/confinement.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "rig/platform/emulated/os/descriptors.h"

namespace rig::os {

namespace {

int root_fd = -1;

// ---- Confinement without openat2 -----------------------------------------------------
// Where the host refuses openat2 (ENOSYS from an older kernel, EPERM from a seccomp filter),
// a path is walked one name at a time: each name is opened with O_NOFOLLOW in a folder
// already held, ".." goes back to the folder held one level up, and a link's text takes the
// place of its name. A link that is absolute or climbs above the root fails with EXDEV, as
// under RESOLVE_BENEATH, so both ways fail alike.

constexpr size_t WALK_DEPTH = 64;
constexpr int LINK_LIMIT = 40;  // the kernel's own, for a lookup it does not restart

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

// openat2 is there unless the kernel lacks it or a filter refuses it.
bool openat2_refused() {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const long fd = open_beneath(".", how);
    if (fd >= 0) close(static_cast<int>(fd));
    return fd < 0 && (errno == ENOSYS || errno == EPERM);
}

}  // namespace

void confine_below(const char* host_folder) {
    if (root_fd >= 0) close(root_fd);
    root_fd = above_standard(open(host_folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    walk_decided = false;
}

void set_confinement(Confinement confinement) {
    walk_forced = confinement == Confinement::walk;
    walk_decided = false;
}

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
    const auto fd = static_cast<int>(open_beneath(path, how));
    // Two of openat2's answers tell of the kernel more than of the path: ELOOP, as a lookup it
    // restarts (it does for ".." at the root) counts its links again, so a path through more
    // than twenty may fail that way; and EAGAIN, when renames raced with every try. The walk,
    // which counts each link once, answers those paths.
    if (fd < 0 && (errno == ELOOP || errno == EAGAIN)) return open_by_walking(path, flags, mode);
    return fd;
}

}  // namespace rig::os
