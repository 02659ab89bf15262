// Other processes for the region-lock tests: one that holds a region of SHARED.DAT on
// drive C: while it lives, and ways to run a step as another process or another user.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdlib>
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

}  // namespace rig::test
