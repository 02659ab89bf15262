// What the host lets a test do, asked of the host itself and never of librig, so that a case
// skips only where the host lacks what it needs: where the host has it, the case runs, and
// fails when the library (or the case's own set-up) does. Each question is asked once, in a
// child of its own where the answer would change the asking process.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "refused_call.h"

namespace rig::test {

// Runs `question` in a child: true when it answered true and the child ended so.
template <class Question>
bool asked_in_a_child(Question question) {
    const pid_t child = fork();
    if (child == 0) std::_Exit(question() ? 0 : 1);
    int status = -1;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A seccomp filter can be installed, and a call it refuses then fails with its error.
inline bool host_filters_calls() {
    static const bool can = asked_in_a_child([] {
        return refuse(SYS_getppid, EPERM) == 0 && syscall(SYS_getppid) == -1 && errno == EPERM;
    });
    return can;
}

// A seccomp filter can hold a call for a supervisor.
inline bool host_holds_calls() {
    static const bool can = asked_in_a_child([] { return hold_call_with_arguments(SYS_getppid, 0, 0) >= 0; });
    return can;
}

// A seccomp listener hears a call and lets the kernel make it (SECCOMP_USER_NOTIF_FLAG_CONTINUE):
// a process of the filter's calls getppid, and the listener answers it.
inline bool host_listens_to_calls() {
    static const bool can = asked_in_a_child([] {
        const int listener = listen_to(SYS_getppid);
        if (listener < 0) return false;
        const pid_t caller = fork();
        if (caller == 0) std::_Exit(syscall(SYS_getppid) > 0 ? 0 : 1);
        seccomp_notif call{};
        const bool answered = caller > 0 && next_call(listener, call) && answer_call(listener, call, 0);
        int status = -1;
        return answered && waitpid(caller, &status, 0) == caller && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    });
    return can;
}

// The host itself answers `call` with `error`, as qemu-user answers openat2 and io_uring_setup
// with ENOSYS: then no filter need refuse it. Asked with arguments that a kernel that has the
// call refuses (a descriptor of -1, null pointers), so that it does nothing.
inline bool host_answers_with(long call, int error) {
    errno = 0;
    return syscall(call, -1, nullptr, nullptr, 0) == -1 && errno == error;
}

// A process can become `uid`, its group the same number, from root.
inline bool host_lets_become(uid_t uid) {
    return asked_in_a_child([uid] { return geteuid() == 0 && setgid(uid) == 0 && setuid(uid) == 0; });
}

// Puts the calling process in a mount namespace of its own (for one who is not root,
// inside a user namespace of its own too), whose mounts reach no other process.
inline bool enter_own_mount_namespace() {
    const int spaces = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    return unshare(spaces) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A mount namespace of its own can be made, and in it a tmpfs mounted at `dir`, or with
// null at a new empty folder.
inline bool host_mounts_tmpfs(const char* dir = nullptr) {
    char made[] = "/tmp/rig-probe-XXXXXX";
    if (dir == nullptr && mkdtemp(made) == nullptr) return false;
    const char* at = dir != nullptr ? dir : made;
    const bool can = asked_in_a_child(
        [at] { return enter_own_mount_namespace() && mount("tmpfs", at, "tmpfs", 0, "size=16k") == 0; });
    if (dir == nullptr) rmdir(made);
    return can;
}

// Puts the calling process (one thread alone) in a user namespace of its own, its users the
// same, where a user may have at most `instances` inotify instances and `watches` watches
// in all (-1: as many as the host's). The host counts these apart from the user's others.
inline bool limit_inotify(long instances, long watches) {
    if (unshare(CLONE_NEWUSER) != 0) return false;
    const auto set = [](const char* path, long value) {
        if (value < 0) return true;
        const std::string text = std::to_string(value);
        const int fd = open(path, O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return written;
    };
    return set("/proc/sys/user/max_inotify_instances", instances) && set("/proc/sys/user/max_inotify_watches", watches);
}

// A user namespace of its own can be made, with a limit of inotify instances the host
// holds to.
inline bool host_limits_inotify() {
    static const bool can = asked_in_a_child([] {
        if (!limit_inotify(1, -1)) return false;
        const int first = inotify_init1(IN_CLOEXEC);
        return first >= 0 && inotify_init1(IN_CLOEXEC) < 0 && errno == EMFILE;
    });
    return can;
}

// The program at `path` is linked statically: it names no loader (no PT_INTERP).
inline bool static_program(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    Elf64_Ehdr header{};
    bool loader = fd < 0 || pread(fd, &header, sizeof header, 0) != ssize_t{sizeof header} ||
                  std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0;
    for (uint16_t i = 0; !loader && i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        const off_t at = static_cast<off_t>(header.e_phoff + uint64_t{i} * header.e_phentsize);
        loader = pread(fd, &segment, sizeof segment, at) != ssize_t{sizeof segment} || segment.p_type == PT_INTERP;
    }
    if (fd >= 0) close(fd);
    return !loader;
}

namespace ring_probe {

// In a ring just set up with `params`: a poll of a readable eventfd, with more to come
// (multishot), answers at once with a completion that says so.
inline bool multishot_poll_answers(int ring, const io_uring_params& params) {
    const size_t sq_size = params.sq_off.array + params.sq_entries * sizeof(uint32_t);
    const size_t cq_size = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const size_t rings_size = sq_size > cq_size ? sq_size : cq_size;
    const size_t sqes_size = params.sq_entries * sizeof(io_uring_sqe);
    void* rings = mmap(nullptr, rings_size, PROT_READ | PROT_WRITE, MAP_SHARED, ring, IORING_OFF_SQ_RING);
    void* sqes = mmap(nullptr, sqes_size, PROT_READ | PROT_WRITE, MAP_SHARED, ring, IORING_OFF_SQES);
    const int ready = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    bool more = false;
    if (rings != MAP_FAILED && sqes != MAP_FAILED && ready >= 0) {
        char* base = static_cast<char*>(rings);
        auto word = [base](uint32_t offset) { return reinterpret_cast<uint32_t*>(base + offset); };
        const uint32_t tail = *word(params.sq_off.tail);
        const uint32_t index = tail & *word(params.sq_off.ring_mask);
        io_uring_sqe& poll = static_cast<io_uring_sqe*>(sqes)[index];
        poll = io_uring_sqe{};
        poll.opcode = IORING_OP_POLL_ADD;
        poll.fd = ready;
        poll.poll32_events = POLLIN;
        poll.len = IORING_POLL_ADD_MULTI;
        word(params.sq_off.array)[index] = index;
        __atomic_store_n(word(params.sq_off.tail), tail + 1, __ATOMIC_RELEASE);
        const long entered = syscall(SYS_io_uring_enter, ring, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0);
        const uint32_t head = *word(params.cq_off.head);
        const auto* cqes = reinterpret_cast<const io_uring_cqe*>(base + params.cq_off.cqes);
        const io_uring_cqe& answer = cqes[head & *word(params.cq_off.ring_mask)];
        more = entered == 1 && __atomic_load_n(word(params.cq_off.tail), __ATOMIC_ACQUIRE) != head &&
               answer.res > 0 && (answer.flags & IORING_CQE_F_MORE) != 0;
    }
    if (ready >= 0) close(ready);
    if (sqes != MAP_FAILED) munmap(sqes, sqes_size);
    if (rings != MAP_FAILED) munmap(rings, rings_size);
    return more;
}

}  // namespace ring_probe

// The host gives an io_uring with all that a news ring needs: a completion queue of its own
// size, completions never dropped, and polls that stay armed after they answer.
inline bool host_has_news_ring() {
    static const bool has = asked_in_a_child([] {
        io_uring_params params{};
        params.flags = IORING_SETUP_CQSIZE;
        params.cq_entries = 128;
        const int ring = static_cast<int>(syscall(SYS_io_uring_setup, 8, &params));
        return ring >= 0 && (params.features & IORING_FEAT_NODROP) != 0 &&
               ring_probe::multishot_poll_answers(ring, params);
    });
    return has;
}

// The run takes the news by signals on purpose, as where the host has no ring
// (RIG_TEST_NEWS=signals, run_settings.cpp).
inline bool run_refuses_news_ring() {
    const char* setting = std::getenv("RIG_TEST_NEWS");
    return setting != nullptr && std::string(setting) == "signals";
}

}  // namespace rig::test
