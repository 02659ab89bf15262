// Other processes for the region-lock tests: one that holds a region of SHARED.DAT on
// drive C: while it lives, one that opens it and locks and unlocks a region when told, and
// ways to run a step as another process or another user.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <type_traits>
#include <sys/wait.h>
#include <unistd.h>

#include "emulated_calls.h"

namespace rig::test {

inline constexpr uint8_t LOCK = 0;
inline constexpr uint8_t UNLOCK = 1;

// A user who is not root (nobody), for the cases where another user shares the file.
inline constexpr uid_t OTHER_USER = 65534;

// In a forked child: becomes `uid` (its group the same number) when the test runs as root.
// False when that cannot be done, and always when not root.
inline bool become(uid_t uid) { return geteuid() == 0 && setgid(uid) == 0 && setuid(uid) == 0; }

// How a child ended: its exit status, or 128 and the signal that ended it.
inline int ending_of(pid_t child) {
    int status = -1;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Runs `step` in a child process (as `uid` unless it is -1) and tells how it ended: its
// answer (a status, or 0 for true and 1 for false), or 77 when it could not become the user.
template <class Step>
int in_another_process(Step step, uid_t uid = static_cast<uid_t>(-1)) {
    const pid_t child = fork();
    if (child == 0) {
        if (uid != static_cast<uid_t>(-1) && !become(uid)) std::_Exit(77);
        if constexpr (std::is_same_v<decltype(step()), bool>) {
            std::_Exit(step() ? 0 : 1);
        } else {
            std::_Exit(step());
        }
    }
    return ending_of(child);
}

// Another process (as `uid` unless it is -1) that opens the shared file, locks a region and
// holds it until the object goes; `held` tells whether it got the lock.
class Holder {
public:
    Holder(uint8_t access, uint32_t start, uint32_t length, uid_t uid = static_cast<uid_t>(-1)) {
        if (pipe(ready_) != 0 || pipe(done_) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            // Only the other ends stay open here, so that the holder ends with its creator.
            close(ready_[0]);
            close(done_[1]);
            char byte = 'n';
            if (uid == static_cast<uid_t>(-1) || become(uid)) {
                const uint16_t file = dos_open("SHARED.DAT", access).ax();
                byte = dos_lock(file, LOCK, start, length).carry ? 'n' : 'y';
            }
            if (write(ready_[1], &byte, 1) != 1 || read(done_[0], &byte, 1) != 1) std::_Exit(2);
            std::_Exit(0);
        }
        close(ready_[1]);
        close(done_[0]);
        char answer = 0;
        held = read(ready_[0], &answer, 1) == 1 && answer == 'y';
    }
    ~Holder() {
        const char byte = 'x';
        if (write(done_[1], &byte, 1) != 1) kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(ready_[0]);
        close(done_[1]);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool held = false;

private:
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int done_[2] = {-1, -1};
};

// How a Locker locks: as a program that is not librig's, by the host's locks on the
// descriptor it opened (an open file description lock, or a classic POSIX lock, as a file
// server holds the regions its clients lock), or as a librig program, by DOS (5Ch).
enum class LockWay { open_file_description, posix, dos };

// Another process that opens the shared file (its host path, or SHARED.DAT by DOS) for
// reading and writing when told, then locks or unlocks a region of it on that descriptor
// when told, and ends with the object. Each order answers whether it was done.
class Locker {
public:
    Locker(LockWay way, const std::string& path, uint32_t start, uint32_t length) {
        if (pipe(orders_) != 0 || pipe(answers_) != 0) std::abort();
        pid_ = fork();
        if (pid_ != 0) {
            close(orders_[0]);
            close(answers_[1]);
            return;
        }
        close(orders_[1]);
        close(answers_[0]);
        int fd = -1;
        char order = 0;
        while (read(orders_[0], &order, 1) == 1 && order != 'x') {
            if (order == 'o') fd = open_file(way, path.c_str());
            const bool done = fd >= 0 && (order == 'o' || set_lock(way, fd, order == 'l', start, length));
            const char answer = done ? 'y' : 'n';
            if (write(answers_[1], &answer, 1) != 1) std::_Exit(2);
        }
        std::_Exit(0);
    }
    ~Locker() {
        const char order = 'x';
        if (write(orders_[1], &order, 1) != 1) kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(orders_[1]);
        close(answers_[0]);
    }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

    bool open() { return order('o'); }
    bool lock() { return order('l'); }
    bool unlock() { return order('u'); }

private:
    bool order(char what) {
        char answer = 0;
        return write(orders_[1], &what, 1) == 1 && read(answers_[0], &answer, 1) == 1 && answer == 'y';
    }

    // In the locker: its descriptor, or its DOS handle; -1 when it could not open the file.
    static int open_file(LockWay way, const char* path) {
        if (way != LockWay::dos) return ::open(path, O_RDWR | O_CLOEXEC);
        const Reply opened = dos_open("SHARED.DAT", 2);
        return opened.carry ? -1 : opened.ax();
    }

    static bool set_lock(LockWay way, int fd, bool lock, uint32_t start, uint32_t length) {
        if (way == LockWay::dos) return !dos_lock(static_cast<uint16_t>(fd), lock ? LOCK : UNLOCK, start, length).carry;
        struct flock region {};
        region.l_type = lock ? F_WRLCK : F_UNLCK;
        region.l_whence = SEEK_SET;
        region.l_start = start;
        region.l_len = length;
        return fcntl(fd, way == LockWay::posix ? F_SETLK : F_OFD_SETLK, &region) == 0;
    }

    pid_t pid_ = -1;
    int orders_[2] = {-1, -1};
    int answers_[2] = {-1, -1};
};

}  // namespace rig::test
