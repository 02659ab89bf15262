// Region locks (5Ch) of the emulated DOS over host locks: they contend between processes
// and between handles, and they unlock only as they were locked.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <tuple>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "case_names.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "emulated_calls.h"
#include "host_features.h"
#include "lock_and_cache_signals.h"
#include "lock_holders.h"
#include "machine.h"
#include "refused_call.h"
#include "rig/platform/emulated/machine.h"

namespace rig::test {
namespace {

class LockTest : public testing::Test {
protected:
    LockTest() {
        const uint16_t file = dos_create("SHARED.DAT").ax();
        dos_write_bytes(file, std::string(400, 'x'));
        dos_close(file);
    }

    static uint16_t open_shared(uint8_t access) { return dos_open("SHARED.DAT", access).ax(); }

    TestMachine machine_;
};

// Another process opens the file for reading, locks bytes 100-109 and a region of length 0
// at 0, and holds them until told to end.
TEST_F(LockTest, AnotherProcessHoldsTheRegion) {
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const uint16_t file = open_shared(0);
        const bool locked = !dos_lock(file, LOCK, 100, 10).carry && !dos_lock(file, LOCK, 0, 0).carry;
        char byte = locked ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) std::_Exit(2);
        std::_Exit(locked ? 0 : 1);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    const int16_t file = static_cast<int16_t>(open_shared(0));
    rig::dos_seek(file, 105, SEEK_FROM_START);
    error_number = 0;
    EXPECT_EQ(rig::dos_lock(file, 10), -1);
    EXPECT_EQ(sys_regs.ax_out, 33);
    EXPECT_EQ(error_number, 13);
    rig::dos_seek(file, 90, SEEK_FROM_START);
    EXPECT_EQ(rig::dos_lock(file, 11), -1) << "the last byte, 100, is held";
    EXPECT_EQ(rig::dos_lock(file, 10), 0) << "90-99 are free";
    rig::dos_seek(file, 0, SEEK_FROM_START);
    EXPECT_EQ(rig::dos_lock(file, 50), 0) << "a length of 0 held nothing, not all to the end";

    answer = 'x';
    ASSERT_EQ(write(done[1], &answer, 1), 1);
    int status = -1;
    waitpid(holder, &status, 0);
    EXPECT_EQ(status, 0);
    rig::dos_seek(file, 100, SEEK_FROM_START);
    EXPECT_EQ(rig::dos_lock(file, 10), 0) << "the holder's end released the region";
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(LockTest, HandlesOpenedApartContend) {
    const uint16_t first = open_shared(2);
    const uint16_t second = open_shared(0);
    EXPECT_FALSE(dos_lock(first, LOCK, 0, 20).carry);
    const Reply taken = dos_lock(second, LOCK, 10, 5);
    EXPECT_TRUE(taken.carry);
    EXPECT_EQ(taken.ax(), 33);
    const Reply not_its_own = dos_lock(second, UNLOCK, 0, 20);
    EXPECT_TRUE(not_its_own.carry);
    EXPECT_EQ(not_its_own.ax(), 33);
    // Closing some other handle of the same file keeps the lock.
    dos_close(open_shared(0));
    EXPECT_TRUE(dos_lock(second, LOCK, 10, 5).carry);
    dos_close(first);
    EXPECT_FALSE(dos_lock(second, LOCK, 10, 5).carry) << "a closed handle's locks are gone";
}

TEST_F(LockTest, RegionsUnlockOnlyAsLocked) {
    const uint16_t file = open_shared(2);
    const uint16_t copy = dos({.ax = 0x4500, .bx = file}).ax();
    EXPECT_FALSE(dos_lock(file, LOCK, 100, 50).carry);
    EXPECT_EQ(dos_lock(file, LOCK, 120, 10).ax(), 33) << "locked twice";
    EXPECT_EQ(dos_lock(file, UNLOCK, 100, 10).ax(), 33) << "part of a region";
    EXPECT_EQ(dos_lock(file, UNLOCK, 200, 10).ax(), 33) << "never locked";
    EXPECT_FALSE(dos_lock(copy, UNLOCK, 100, 50).carry) << "a duplicate is the same open file";
    EXPECT_FALSE(dos_lock(file, LOCK, 120, 10).carry);
    EXPECT_FALSE(dos_lock(file, LOCK, 0xFFFFFFF0, 0x10).carry) << "up to the last DOS position";
}

TEST_F(LockTest, WhatCannotBeLocked) {
    const uint16_t file = open_shared(2);
    const Reply function_2 = dos({.ax = 0x5C02, .bx = file, .di = 10});
    EXPECT_TRUE(function_2.carry);
    EXPECT_EQ(function_2.ax(), 1);
    const Reply closed = dos_lock(19, LOCK, 0, 10);
    EXPECT_TRUE(closed.carry);
    EXPECT_EQ(closed.ax(), 6);
    const uint16_t nul = dos_open("NUL", 2).ax();
    const Reply device = dos_lock(nul, LOCK, 0, 10);
    EXPECT_TRUE(device.carry);
    EXPECT_EQ(device.ax(), 1);
}

// A lock opens nothing more (other processes meet it through the description it is held
// by): where no new descriptor can be had (none left under the limit, or the host refuses
// every opening), it is still taken, another description meets it, and it unlocks.
enum class NoOpening { no_descriptor_left, opening_refused };

struct NoOpeningCase {
    const char* name;
    NoOpening why;
    uint8_t access;  // of the locking handle: 0 takes a host read lock, 2 a write lock
};

constexpr NoOpeningCase no_opening_cases[] = {
    {"no_descriptor_left", NoOpening::no_descriptor_left, 2},
    {"no_descriptor_left_to_a_read_only_handle", NoOpening::no_descriptor_left, 0},
    {"opening_refused_by_a_filter", NoOpening::opening_refused, 2},
    {"opening_refused_to_a_read_only_handle", NoOpening::opening_refused, 0},
};

// No new descriptor from now on: the lowest free one is the limit.
bool no_descriptor_left() {
    const int lowest = dup(0);
    if (lowest < 0 || close(lowest) != 0) return false;
    const rlimit limit{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Whether another open file description finds bytes 100-109 locked.
bool region_held(int asker) {
    struct flock host {};
    host.l_type = F_WRLCK;
    host.l_whence = SEEK_SET;
    host.l_start = 100;
    host.l_len = 10;
    return fcntl(asker, F_OFD_GETLK, &host) == 0 && host.l_type != F_UNLCK;
}

// In a child of its own, whose limit or filter ends with it: 0, or the step that went wrong.
int lock_without_opening(const NoOpeningCase& c, const std::string& path) {
    const uint16_t file = dos_open("SHARED.DAT", c.access).ax();
    const int asker = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // another open file description
    if (asker < 0) return 1;
    const bool cut_off = c.why == NoOpening::no_descriptor_left ? no_descriptor_left() : refuse(SYS_openat, EACCES) == 0;
    if (!cut_off) return 2;
    if (dos_lock(file, LOCK, 100, 10).carry) return 10;
    if (!region_held(asker)) return 11;
    if (dos_lock(file, UNLOCK, 100, 10).carry) return 12;
    if (region_held(asker)) return 13;
    return 0;
}

class LockWithoutOpening : public LockTest, public testing::WithParamInterface<NoOpeningCase> {};

TEST_P(LockWithoutOpening, IsTakenAndHolds) {
    const NoOpeningCase& c = GetParam();
    if (c.why == NoOpening::opening_refused && !host_filters_calls()) GTEST_SKIP() << "no seccomp filter here";
    const std::string path = machine_.host_path("SHARED.DAT");
    const pid_t child = fork();
    if (child == 0) exit_child(lock_without_opening(c, path));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

INSTANTIATE_TEST_SUITE_P(Regions, LockWithoutOpening, testing::ValuesIn(no_opening_cases), RowName{});

// ---- The lease by which DOS learns that nobody else has the file open ---------------------

// Another process opens and closes the file thousands of times while the program reads it:
// the news of each (in the news: mode, a queued signal each, taken one after another) ends
// nothing, and neither do the leases DOS takes after each closing; the reads go on.
TEST_F(LockTest, AFloodOfOpeningsEndsNothing) {
    const std::string path = machine_.host_path("SHARED.DAT");
    const int ending = in_another_process([&] {
        const uint16_t mine = open_shared(2);
        const pid_t opener = fork();
        if (opener == 0) {
            for (int i = 0; i < 8000; ++i) {
                const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || close(fd) != 0) std::_Exit(1);
            }
            std::_Exit(0);
        }
        std::string bytes;
        int status = -1;
        pid_t ended = 0;
        while ((ended = waitpid(opener, &status, WNOHANG)) == 0) {
            dos_seek(mine, 0, 300);
            if (dos_read_bytes(mine, 8, bytes).ax() != 8) return 2;
        }
        return ended == opener && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    });
    EXPECT_EQ(ending, 0) << (ending > 128 ? "ended by signal " : "step ") << (ending > 128 ? ending - 128 : ending);
}

// The supervisor of the held calls, each the program giving its lease back. The first goes
// on at once; then an opening and closing of the file, after which DOS tries a lease again;
// while that one is held, another opening, not waiting (O_NONBLOCK), breaks the lease and
// fails with EWOULDBLOCK; then that call goes on too. 0, or the step that went wrong.
int break_the_second_lease(int listener, const std::string& path) {
    seccomp_notif call{};
    seccomp_notif_resp go_on{};
    go_on.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) return 10;
    go_on.id = call.id;
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &go_on) != 0) return 11;
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0 || close(reader) != 0) return 12;
    call = {};
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) return 13;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool broken = fd < 0 && errno == EWOULDBLOCK;
    go_on.id = call.id;
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &go_on) != 0) return 14;
    return broken ? 0 : 15;
}

// An opening that comes while DOS holds its lease makes the host signal the program (as it
// tells a lease's holder to give the lease back), which must not end it, at the first
// lease or a later one. A filter holds each giving back (fcntl F_SETLEASE, F_UNLCK) until
// a supervisor lets it go, and the supervisor makes such an opening at the second.
TEST_F(LockTest, AnOpeningThatBreaksTheLeaseEndsNothing) {
    if (!host_holds_calls()) GTEST_SKIP() << "no seccomp filter that holds a call here";
    const std::string path = machine_.host_path("SHARED.DAT");
    const int ending = in_another_process([&] {
        const uint16_t mine = open_shared(2);
        const int listener = hold_call_with_arguments(SYS_fcntl, F_SETLEASE, F_UNLCK);
        if (listener < 0) return 1;
        const pid_t program = getpid();
        const pid_t supervisor = fork();
        if (supervisor == 0) {
            // It ends with the program, which a signal may end while a call of its is held.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != program) std::_Exit(16);
            std::_Exit(break_the_second_lease(listener, path));
        }
        close(listener);
        std::string bytes;
        int status = -1;
        // Reads until the supervisor is done: a quick read takes a tenth of a microsecond,
        // so a count of them is no bound on a loaded machine; half a minute is.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(supervisor, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up) {
            dos_seek(mine, 0, 300);
            if (dos_read_bytes(mine, 8, bytes).ax() != 8) return 2;
        }
        if (!WIFEXITED(status)) {  // no second lease came
            kill(supervisor, SIGKILL);
            waitpid(supervisor, nullptr, 0);
            return 3;
        }
        return WEXITSTATUS(status);
    });
    EXPECT_EQ(ending, 0) << (ending > 128 ? "ended by signal " : "step ") << (ending > 128 ? ending - 128 : ending);
}

// Where the host has no open file description locks (a kernel before 3.15 answers
// F_OFD_SETLK and F_OFD_GETLK with EINVAL, and so may a seccomp filter), 5Ch answers as DOS
// without file sharing loaded does: invalid function, nothing held; so it does where only
// the query is refused, since a read-only handle's lock could then not be made exclusive.
// Reads and writes still keep out of a region another process locked: the classic query
// sees every other process's locks, of either kind. Where the host refuses that too, nobody
// can tell that any bytes are free while another has the file open, so no transfer is made.
enum class Refused { ofd_locks, ofd_query, every_lock_call };

struct RefusedLocksCase {
    const char* name;
    Refused refused;
    uint8_t access;  // of the handle: 0 locks through a host read lock, 2 a write lock
};

constexpr RefusedLocksCase refused_locks_cases[] = {
    {"ofd_locks_refused", Refused::ofd_locks, 2},
    {"ofd_locks_refused_to_a_read_only_handle", Refused::ofd_locks, 0},
    {"ofd_query_refused_to_a_read_only_handle", Refused::ofd_query, 0},
    {"every_lock_call_refused", Refused::every_lock_call, 2},
    {"every_lock_call_refused_to_a_read_only_handle", Refused::every_lock_call, 0},
};

// 0 when fcntl answers the commands refused with EINVAL.
int refuse_lock_calls(Refused refused) {
    constexpr unsigned COMMAND = 1;
    if (refused == Refused::ofd_query) return refuse_with_argument(SYS_fcntl, COMMAND, F_OFD_GETLK, EINVAL);
    if (refused == Refused::ofd_locks) {
        return refuse_with_argument(SYS_fcntl, COMMAND, {F_OFD_GETLK, F_OFD_SETLK, F_OFD_SETLKW}, EINVAL);
    }
    return refuse_with_argument(SYS_fcntl, COMMAND, {F_OFD_GETLK, F_OFD_SETLK, F_OFD_SETLKW, F_GETLK, F_SETLK, F_SETLKW},
                                EINVAL);
}

// The answer to a read or a write of 8 bytes at `at`: 0 when they all went through, else
// the DOS error; 0xFFFF for a short count or a position moved by a refusal.
uint16_t transfer_at(uint16_t handle, bool write, uint32_t at) {
    std::string bytes;
    dos_seek(handle, 0, at);
    const Reply reply = write ? dos_write_bytes(handle, "xxxxxxxx") : dos_read_bytes(handle, 8, bytes);
    if (reply.carry) return dos_seek(handle, 1, 0).dx_ax() == at ? reply.ax() : 0xFFFF;
    return reply.ax() == 8 ? 0 : 0xFFFF;
}

// The answer to a read and, for a handle that may write, a write: 0xFFFF when they differ.
uint16_t transfers_at(uint16_t handle, uint8_t access, uint32_t at) {
    const uint16_t read = transfer_at(handle, false, at);
    return access == 0 || transfer_at(handle, true, at) == read ? read : 0xFFFF;
}

// In a child whose filter ends with it: 0, or the step that went wrong. The file is used
// much first (its transfers stop asking the host), then `locked` tells the parent, whose
// other process locks bytes 100-149 and answers on `held`.
int transfers_without_ofd_locks(const RefusedLocksCase& c, const std::string& path, int locked, int held) {
    const uint16_t file = dos_open("SHARED.DAT", c.access).ax();
    if (refuse_lock_calls(c.refused) != 0) return 77;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const int asker = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (asker < 0 || fcntl(asker, F_OFD_GETLK, &probe) == 0 || errno != EINVAL) return 78;  // the filter let it by
    close(asker);
    // While nobody else has the file open, a lease may tell so even where the query cannot.
    const uint16_t free_answer = c.refused == Refused::every_lock_call ? 33 : 0;
    for (int i = 0; i < 64; ++i) {
        const uint16_t answer = transfer_at(file, c.access != 0 && i % 2 == 1, 300);
        if (answer != 0 && answer != free_answer) return 10;
    }
    const Reply lock = dos_lock(file, LOCK, 200, 10);
    if (!lock.carry) return 11;
    if (lock.ax() != 1) return 12;
    const Reply again = dos_lock(file, LOCK, 200, 10);
    if (!again.carry || again.ax() != 1) return 13;  // a kept entry would answer 33
    char byte = 'l';
    if (write(locked, &byte, 1) != 1 || read(held, &byte, 1) != 1 || byte != 'y') return 14;
    if (transfers_at(file, c.access, 120) != 33) return 15;
    if (transfers_at(file, c.access, 95) != 33) return 16;
    if (transfers_at(file, c.access, 150) != free_answer) return 17;
    if (transfers_at(file, c.access, 300) != free_answer) return 18;
    return 0;
}

class RefusedLocks : public LockTest, public testing::WithParamInterface<RefusedLocksCase> {};

TEST_P(RefusedLocks, LockNothingAndKeepTransfersOutOfOthersRegions) {
    if (!host_filters_calls()) GTEST_SKIP() << "no seccomp filter here";
    int locked[2];
    int held[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(held), 0);
    const std::string path = machine_.host_path("SHARED.DAT");
    const pid_t child = fork();
    if (child == 0) exit_child(transfers_without_ofd_locks(GetParam(), path, locked[1], held[0]));
    close(locked[1]);
    close(held[0]);
    char byte = 0;
    std::optional<Holder> other;
    if (read(locked[0], &byte, 1) == 1) {
        other.emplace(2, 100, 50);
        byte = other->held ? 'y' : 'n';
        EXPECT_EQ(write(held[1], &byte, 1), 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(locked[0]);
    close(held[1]);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " (77, 78: the filter was not in place)";
}

INSTANTIATE_TEST_SUITE_P(Regions, RefusedLocks, testing::ValuesIn(refused_locks_cases), RowName{});

// Whether a process of its own (forked now) can lock the region: 'y', 'n', or '?' on failure.
char another_process_locks(uint32_t start, uint32_t length) {
    const pid_t child = fork();
    if (child == 0) {
        const uint16_t file = dos_open("SHARED.DAT", 0).ax();
        std::_Exit(dos_lock(file, LOCK, start, length).carry ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return !WIFEXITED(status) ? '?' : WEXITSTATUS(status) == 0 ? 'y' : 'n';
}

// ---- Locks are the locker's own ---------------------------------------------------------

// A forked copy of a process that holds a lock shares its open files; when the copy boots a
// new PC or closes the handle, the parent's lock must stay.
enum class CopyEnds { boots, closes_the_handle };

class ForkedCopy : public LockTest, public testing::WithParamInterface<CopyEnds> {};

TEST_P(ForkedCopy, LeavesTheParentsLocks) {
    const uint16_t file = open_shared(2);
    ASSERT_FALSE(dos_lock(file, LOCK, 100, 10).carry);
    ASSERT_EQ(another_process_locks(100, 10), 'n');
    const pid_t copy = fork();
    if (copy == 0) {
        if (GetParam() == CopyEnds::boots) emulated::boot(emulated::machine_config());
        if (GetParam() == CopyEnds::closes_the_handle) dos_close(file);
        std::_Exit(0);
    }
    waitpid(copy, nullptr, 0);
    EXPECT_EQ(another_process_locks(100, 10), 'n') << "the parent's lock was released";
    EXPECT_FALSE(dos_lock(file, UNLOCK, 100, 10).carry) << "and it is still the parent's to unlock";
    EXPECT_EQ(another_process_locks(100, 10), 'y');
}

INSTANTIATE_TEST_SUITE_P(Copies, ForkedCopy, testing::Values(CopyEnds::boots, CopyEnds::closes_the_handle),
                         [](const testing::TestParamInfo<CopyEnds>& info) {
                             return std::string(info.param == CopyEnds::boots ? "boots" : "closes_the_handle");
                         });

// A file this user may not write (mode 0444, and the test drops root first): handles opened
// for reading still lock exclusively, between themselves and against another process.
TEST_F(LockTest, ReadOnlyHandlesLockExclusively) {
    if (geteuid() == 0 && !host_lets_become(OTHER_USER)) GTEST_SKIP() << "cannot drop root here";
    const std::string path = machine_.host_path("SHARED.DAT");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(machine_.drive_root().c_str(), 0755), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && !become(OTHER_USER)) std::_Exit(77);
        if (open(path.c_str(), O_RDWR) >= 0) std::_Exit(78);  // the user could write it after all
        const uint16_t first = open_shared(0);
        const uint16_t second = open_shared(0);
        if (dos_lock(first, LOCK, 0, 20).carry) std::_Exit(10);
        const Reply again = dos_lock(second, LOCK, 10, 5);
        if (!again.carry || again.ax() != 33) std::_Exit(11);
        if (another_process_locks(0, 5) != 'n') std::_Exit(12);
        if (another_process_locks(20, 5) != 'y') std::_Exit(13);
        dos_close(first);
        if (dos_lock(second, LOCK, 10, 5).carry) std::_Exit(14);
        if (another_process_locks(12, 1) != 'n') std::_Exit(15);
        std::_Exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " (77: root was not dropped)";
}

// ---- Sharing: reads and writes respect other holders' locks ------------------------------

enum class HeldBy { another_process, another_handle, the_same_handle };

struct SharingCase {
    const char* name;
    HeldBy holder;  // of bytes 100-149
    bool write;
    uint32_t at;
    uint16_t count;
    uint16_t code;  // 0: the bytes go through
    uint8_t access = 2;  // 0: a handle for reading alone, whose reads come from a mapping
};

constexpr SharingCase sharing_cases[] = {
    {"write_into_another_process_region", HeldBy::another_process, true, 120, 8, 33},
    {"read_from_another_process_region", HeldBy::another_process, false, 120, 8, 33},
    {"write_reaching_into_it", HeldBy::another_process, true, 95, 8, 33},
    {"read_from_its_last_byte_on", HeldBy::another_process, false, 149, 8, 33},
    {"write_ending_where_it_begins", HeldBy::another_process, true, 92, 8, 0},
    {"read_from_the_byte_after_it", HeldBy::another_process, false, 150, 8, 0},
    {"write_into_another_handle_region", HeldBy::another_handle, true, 100, 50, 33},
    {"read_from_another_handle_region", HeldBy::another_handle, false, 140, 1, 33},
    {"read_before_another_handle_region", HeldBy::another_handle, false, 0, 100, 0},
    {"the_holder_writes_its_region", HeldBy::the_same_handle, true, 100, 50, 0},
    {"the_holder_reads_its_region", HeldBy::the_same_handle, false, 120, 8, 0},
    {"read_only_handle_into_another_process_region", HeldBy::another_process, false, 120, 8, 33, 0},
    {"read_only_handle_after_another_process_region", HeldBy::another_process, false, 150, 8, 0, 0},
    {"read_only_handle_into_another_handle_region", HeldBy::another_handle, false, 140, 1, 33, 0},
};

// Whether the handle read and wrote much before the lock was taken, so that the lock must
// reach a file whose reads and writes have stopped asking the host each time.
enum class Use { first_after_the_lock, much_before_the_lock };

class Sharing : public LockTest, public testing::WithParamInterface<std::tuple<SharingCase, Use>> {
protected:
    // Reads and writes bytes 300-307, which no case looks at, as they are.
    static void use_much(uint16_t handle, uint8_t access) {
        std::string bytes;
        for (int i = 0; i < 64; ++i) {
            dos_seek(handle, 0, 300);
            if (access != 0) {
                ASSERT_EQ(dos_write_bytes(handle, std::string(8, 'x')).ax(), 8);
            }
            dos_seek(handle, 0, 300);
            ASSERT_EQ(dos_read_bytes(handle, 8, bytes).ax(), 8);
        }
    }
};

TEST_P(Sharing, AnswersAsDosWithSharing) {
    const auto& [c, use] = GetParam();
    const uint16_t mine = open_shared(c.access);
    if (use == Use::much_before_the_lock) use_much(mine, c.access);
    std::optional<Holder> other;
    if (c.holder == HeldBy::another_process) {
        other.emplace(2, 100, 50);
        ASSERT_TRUE(other->held);
    } else {
        const uint16_t holder = c.holder == HeldBy::the_same_handle ? mine : open_shared(2);
        ASSERT_FALSE(dos_lock(holder, LOCK, 100, 50).carry);
    }
    dos_seek(mine, 0, c.at);
    std::string bytes;
    const Reply reply = c.write ? dos_write_bytes(mine, std::string(c.count, 'w')) : dos_read_bytes(mine, c.count, bytes);
    EXPECT_EQ(reply.carry, c.code != 0);
    if (c.code != 0) {
        EXPECT_EQ(reply.ax(), c.code);
        EXPECT_EQ(dos_seek(mine, 1, 0).dx_ax(), c.at) << "the position stays";
    } else {
        EXPECT_EQ(reply.ax(), c.count);
    }
    std::ifstream in(machine_.host_path("SHARED.DAT"), std::ios::binary);
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool written = c.write && c.code == 0;
    EXPECT_EQ(now.substr(c.at, c.count), std::string(c.count, written ? 'w' : 'x'));
}

INSTANTIATE_TEST_SUITE_P(Regions, Sharing,
                         testing::Combine(testing::ValuesIn(sharing_cases),
                                          testing::Values(Use::first_after_the_lock, Use::much_before_the_lock)),
                         [](const testing::TestParamInfo<std::tuple<SharingCase, Use>>& info) {
                             const bool used = std::get<1>(info.param) == Use::much_before_the_lock;
                             return test_name(std::get<0>(info.param).name) + (used ? "_after_much_use" : "");
                         });

// The program takes the real-time signals for itself after its file's reads and writes
// stopped asking the host: another process's lock still keeps them out of its region.
class LockNews : public LockTest, public testing::WithParamInterface<ProgramSignals> {};

TEST_P(LockNews, KeepsTransfersOutWhateverTheProgramDoesWithSignals) {
    if (!news_by_ring_here()) GTEST_SKIP() << "the news comes by signals, which the program takes";
    ASSERT_TRUE(os::news_ring_ready()) << "the host has a ring with multishot polls; DOS did not take it";
    const uint16_t mine = open_shared(2);
    std::string bytes;
    for (int i = 0; i < 32; ++i) {
        dos_seek(mine, 0, 300);
        ASSERT_EQ(dos_write_bytes(mine, "xxxx").ax(), 4);
    }
    const ProgramTakesSignals taken(GetParam());
    const Holder other(2, 100, 50);
    ASSERT_TRUE(other.held);
    dos_seek(mine, 0, 120);
    const Reply write = dos_write_bytes(mine, "wwww");
    EXPECT_TRUE(write.carry);
    EXPECT_EQ(write.ax(), 33);
    const Reply read = dos_read_bytes(mine, 4, bytes);
    EXPECT_TRUE(read.carry);
    EXPECT_EQ(read.ax(), 33);
}

INSTANTIATE_TEST_SUITE_P(News, LockNews, testing::Values(ProgramSignals::own_handlers, ProgramSignals::held_back),
                         [](const testing::TestParamInfo<ProgramSignals>& info) {
                             return program_signals_name(info.param);
                         });

}  // namespace
}  // namespace rig::test
