// Seccomp filters for a system call, as an older kernel or a container's filter answers it:
// one that makes the call fail with an error, or only that call with some values of an
// argument (fcntl with some commands, say); one that holds a call until a supervisor lets it
// go; and one that hands each call to a listener of the test's own, which answers it as it
// likes (seccomp_unotify(2)). A filter holds for the calling process (the listener's, for
// its thread and those it starts) for good: tests install one in a child of their own.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

inline int install_filter(sock_filter* filter, unsigned short length) {
    sock_fprog program{length, filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
}

// A filter whose SECCOMP_RET_USER_NOTIF calls go to the descriptor returned (-1: none).
inline int install_listened_filter(sock_filter* filter, unsigned short length) {
    sock_fprog program{length, filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// 0 when the filter is in place.
inline int refuse(long call, int error) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return install_filter(filter, std::size(filter));
}

// The same for the calls whose argument `index` (0-5) has one of `values` (at most 8) in
// its low 32 bits (the little-endian hosts the tests run on keep them first), as a kernel
// without those commands of the call answers them.
inline int refuse_with_argument(long call, unsigned index, std::initializer_list<uint32_t> values, int error) {
    constexpr size_t MOST = 8;
    if (values.size() > MOST || index > 5) return -1;
    const auto m = static_cast<uint8_t>(values.size());
    sock_filter filter[4 + MOST];
    unsigned short n = 0;
    filter[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    filter[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, static_cast<uint8_t>(m + 1));
    filter[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * index));
    uint8_t i = 0;
    for (const uint32_t value : values) {
        filter[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, static_cast<uint8_t>(m - i++), 0);  // to the error
    }
    filter[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    filter[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
    return install_filter(filter, n);
}

inline int refuse_with_argument(long call, unsigned index, uint32_t value, int error) {
    return refuse_with_argument(call, index, {value}, error);
}

// The calls whose arguments 1 and 2 have these values in their low 32 bits wait until a
// supervisor, reading the descriptor returned (or -1), lets them go (SECCOMP_RET_USER_NOTIF).
inline int hold_call_with_arguments(long call, uint32_t second, uint32_t third) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, args) + 8)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, second, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, args) + 16)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, third, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return install_listened_filter(filter, std::size(filter));
}

// The listener's descriptor, or -1 where the host has no listeners or no filters.
inline int listen_to(long call) {
    uint32_t action = SECCOMP_RET_USER_NOTIF;
    if (syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) != 0) return -1;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return install_listened_filter(filter, std::size(filter));
}

// The next call the listener hears of; false when none can come.
inline bool next_call(int listener, seccomp_notif& call) {
    for (;;) {
        std::memset(&call, 0, sizeof call);
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) == 0) return true;
        if (errno != EINTR && errno != ENOENT) return false;  // ENOENT: the caller was gone
    }
}

// Answers the call with `error`, or, with 0, lets the kernel make it. False when the kernel
// cannot make it for the listener (before Linux 5.5).
inline bool answer_call(int listener, const seccomp_notif& call, int error) {
    seccomp_notif_resp response{};
    response.id = call.id;
    response.error = -error;
    response.flags = error == 0 ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
    return ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response) == 0 || errno == ENOENT;
}
