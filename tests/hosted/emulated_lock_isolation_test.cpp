// Region locks between users with nothing shared but the locked file: no program keeps
// state where another user could write it, so nothing another user does there ends a
// program or lets it past a lock; and locks still contend between users, after much use of
// a file, in a forked copy, and when the host can queue no more signals.
//
// Each case that changes mounts runs in a mount namespace of its own, with a /dev/shm of
// its own, so that nothing it does there reaches other programs on the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "build_programs.h"
#include "emulated_calls.h"
#include "host_features.h"
#include "lock_holders.h"
#include "machine.h"

namespace rig::test {
namespace {

// An exit status: the case could not set itself up. Each case asks the host first whether
// it can (host_features.h) and skips only where it cannot, so this is a failure.
constexpr int CANNOT_HERE = 77;

// Where librig's programs once shared one word telling whether anyone held region locks,
// in a file every user could write. A hostile user may still put anything there.
constexpr const char* FORMER_WORD = "/dev/shm/rig-dos-region-locks";

// In a child: a mount namespace of its own, and in it an empty /dev/shm, or, with
// `no_shm`, an empty /dev (so no /dev/shm at all).
bool own_dev_shm(bool no_shm = false) {
    return enter_own_mount_namespace() && mount("tmpfs", no_shm ? "/dev" : "/dev/shm", "tmpfs", 0, "mode=1777") == 0;
}

void expect_ended_well(int ending) {
    const std::string how = ending > 128            ? "killed by signal " + std::to_string(ending - 128)
                            : ending == CANNOT_HERE ? std::string("not set up, though the host can")
                                                    : "step " + std::to_string(ending);
    EXPECT_EQ(ending, 0) << how;
}

// SHARED.DAT, 400 bytes of 'x', open to every user, as a file that users share.
void make_shared_file(const TestMachine& machine) {
    const uint16_t file = dos_create("SHARED.DAT").ax();
    dos_write_bytes(file, std::string(400, 'x'));
    dos_close(file);
    chmod(machine.host_path("SHARED.DAT").c_str(), 0666);
    chmod(machine.drive_root().c_str(), 0755);
}

// Much use of both handles before any lock: bytes 0-7 written, 200-207 read, 64 times.
bool use_much(uint16_t read_write, uint16_t read_only) {
    std::string bytes;
    for (int i = 0; i < 64; ++i) {
        dos_seek(read_write, 0, 0);
        dos_seek(read_only, 0, 200);
        if (dos_write_bytes(read_write, std::string(8, 'x')).ax() != 8) return false;
        if (dos_read_bytes(read_only, 8, bytes).ax() != 8) return false;
    }
    return true;
}

// With bytes 100-149 locked by another: a step number when a read or write answers other
// than DOS does, else 0.
int first_wrong_answer(uint16_t read_write, uint16_t read_only) {
    std::string bytes;
    dos_seek(read_write, 0, 120);
    const Reply into = dos_write_bytes(read_write, std::string(8, 'w'));
    if (!into.carry || into.ax() != 33) return 20;
    dos_seek(read_only, 0, 120);
    const Reply from = dos_read_bytes(read_only, 8, bytes);
    if (!from.carry || from.ax() != 33) return 21;
    dos_seek(read_write, 0, 0);
    if (dos_write_bytes(read_write, std::string(8, 'w')).ax() != 8) return 22;
    dos_seek(read_only, 0, 200);
    if (dos_read_bytes(read_only, 8, bytes).ax() != 8) return 23;
    return 0;
}

// ---- Nothing is kept where other users could reach it ------------------------------------

// rigerr with its report going to a file, and a process that locks, reads and writes while
// another contends: nothing is made, opened or read in /dev/shm.
TEST(NoSharedState, NothingInDevShm) {
    if (!host_mounts_tmpfs("/dev/shm")) GTEST_SKIP() << "needs a mount namespace and a tmpfs at /dev/shm";
    const int ending = in_another_process([] {
        if (!own_dev_shm()) return CANNOT_HERE;
        const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (events < 0 || inotify_add_watch(events, "/dev/shm", IN_ALL_EVENTS) < 0) return CANNOT_HERE;
        char report[] = "/tmp/rig-report-XXXXXX";
        const int log = mkstemp(report);
        const ProgramCommand command(RIG_RIGERR_PATH, {"rigerr", "3", "34"});
        const pid_t rigerr = fork();
        if (rigerr == 0) {
            dup2(log, 2);
            command.exec();
            std::_Exit(101);
        }
        const int rigerr_ending = ending_of(rigerr);
        const bool reported = lseek(log, 0, SEEK_END) > 0;
        unlink(report);
        if (rigerr_ending != 0 || !reported) return 10;
        {
            TestMachine machine;
            make_shared_file(machine);
            const uint16_t read_write = dos_open("SHARED.DAT", 2).ax();
            const uint16_t read_only = dos_open("SHARED.DAT", 0).ax();
            if (!use_much(read_write, read_only)) return 11;
            Holder other(2, 100, 50);
            if (!other.held) return 12;
            if (const int wrong = first_wrong_answer(read_write, read_only)) return wrong;
        }
        inotify_event seen[8];
        return read(events, seen, sizeof seen) > 0 ? 13 : 0;
    });
    expect_ended_well(ending);
}

// ---- What another user does at the former word's place ----------------------------------

enum class Hostile {
    truncates,          // once the victim has read and written, cuts the file to 0 bytes
    zeroes,             // writes zeros over it while a lock is held
    plants_symlink,     // before the victim starts: a symbolic link to the victim's data
    plants_unreadable,  // before the victim starts: a file of its own, mode 0
    no_dev_shm,         // there is no /dev/shm at all
};

struct HostileCase {
    const char* name;
    Hostile act;
};

constexpr HostileCase hostile_cases[] = {
    {"truncates_it", Hostile::truncates},
    {"zeroes_it", Hostile::zeroes},
    {"plants_a_symlink_there", Hostile::plants_symlink},
    {"plants_an_unreadable_file_there", Hostile::plants_unreadable},
    {"no_dev_shm", Hostile::no_dev_shm},
};

bool act_before(Hostile act, const std::string& data) {
    if (act == Hostile::plants_symlink) return symlink(data.c_str(), FORMER_WORD) == 0;
    if (act == Hostile::plants_unreadable) {
        const int fd = open(FORMER_WORD, O_WRONLY | O_CREAT | O_EXCL, 0);
        return fd >= 0 && close(fd) == 0;
    }
    return true;
}

bool act_after(Hostile act) {
    if (act != Hostile::truncates && act != Hostile::zeroes) return true;
    const int fd = open(FORMER_WORD, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    const std::string zeros(4096, '\0');
    const bool done = act == Hostile::truncates ? ftruncate(fd, 0) == 0
                                                : pwrite(fd, zeros.data(), zeros.size(), 0) == ssize_t(zeros.size());
    return close(fd) == 0 && done;
}

// The victim, root, in a process of its own run afresh; the holder and the hostile user are
// another user. Its status: 0, or the step that went wrong.
int victim_of(Hostile act) {
    if (!own_dev_shm(act == Hostile::no_dev_shm)) return CANNOT_HERE;
    TestMachine machine;
    const std::string data = machine.host_path("SHARED.DAT");
    if (in_another_process([&] { return act_before(act, data); }, OTHER_USER) != 0) return 1;
    make_shared_file(machine);
    const uint16_t read_write = dos_open("SHARED.DAT", 2).ax();
    const uint16_t read_only = dos_open("SHARED.DAT", 0).ax();
    if (!use_much(read_write, read_only)) return 2;
    Holder other(2, 100, 50, OTHER_USER);
    if (!other.held) return 3;
    if (in_another_process([&] { return act_after(act); }, OTHER_USER) != 0) return 4;
    return first_wrong_answer(read_write, read_only);
}

class AnotherUser : public testing::TestWithParam<HostileCase> {};

// The victim runs in a process started afresh (not forked from this one), so that it holds
// nothing that this process set up before.
TEST_P(AnotherUser, NeitherEndsNorWeakensThePrograms) {
    if (!host_lets_become(OTHER_USER)) GTEST_SKIP() << "needs root, to be another user";
    const char* mounted_at = GetParam().act == Hostile::no_dev_shm ? "/dev" : "/dev/shm";
    if (!host_mounts_tmpfs(mounted_at)) GTEST_SKIP() << "needs a mount namespace and a tmpfs at " << mounted_at;
    // GoogleTest starts the victim by executing this program afresh, itself.
    if (!host_runs_build_programs()) GTEST_SKIP() << "needs a host that runs this build's programs itself, not an emulator";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int step = victim_of(GetParam().act);
            if (step != 0) std::fprintf(stderr, "step %d\n", step);
            std::_Exit(step);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Places, AnotherUser, testing::ValuesIn(hostile_cases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// ---- Locks still contend -----------------------------------------------------------------

// One byte each way between two processes: "ready", then "go".
class Baton {
public:
    Baton() {
        if (pipe(ready_) != 0 || pipe(go_) != 0) std::abort();
    }
    ~Baton() {
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) close(fd);
    }
    Baton(const Baton&) = delete;
    Baton& operator=(const Baton&) = delete;

    bool tell_ready() { return pass(ready_[1]); }
    bool wait_ready() { return take(ready_[0]); }
    bool tell_go() { return pass(go_[1]); }
    bool wait_go() { return take(go_[0]); }

private:
    static bool pass(int fd) { return write(fd, "!", 1) == 1; }
    static bool take(int fd) {
        char byte = 0;
        return read(fd, &byte, 1) == 1;
    }
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

struct UserCase {
    const char* name;
    mode_t mode;       // of the shared file, which root owns; the victim is another user
    bool used_before;  // the victim reads and writes much before the lock is taken
};

constexpr UserCase user_cases[] = {
    {"after_much_use", 0666, true},
    {"at_first_use", 0666, false},
    {"on_a_file_it_may_only_write", 0622, true},
};

class UsersShare : public testing::TestWithParam<UserCase> {};

// Root locks bytes 100-149 while a process of another user has the file open; that
// process's reads and writes into the region answer 33, elsewhere they go through.
TEST_P(UsersShare, AFileWhoseRegionAnotherLocked) {
    if (!host_lets_become(OTHER_USER)) GTEST_SKIP() << "needs root, to be another user";
    const UserCase& c = GetParam();
    TestMachine machine;
    make_shared_file(machine);
    ASSERT_EQ(chmod(machine.host_path("SHARED.DAT").c_str(), c.mode), 0);
    const bool readable = (c.mode & 0004) != 0;
    Baton baton;
    const pid_t victim = fork();
    if (victim == 0) {
        if (!become(OTHER_USER)) std::_Exit(CANNOT_HERE);
        const Reply writer = dos_open("SHARED.DAT", readable ? 2 : 1);
        const Reply reader = readable ? dos_open("SHARED.DAT", 0) : writer;
        if (writer.carry || reader.carry) std::_Exit(1);
        if (c.used_before && readable && !use_much(writer.ax(), reader.ax())) std::_Exit(2);
        for (int i = 0; c.used_before && i < 64; ++i) dos_write_bytes(writer.ax(), "x");
        if (!baton.tell_ready() || !baton.wait_go()) std::_Exit(3);
        dos_seek(writer.ax(), 0, 120);
        const Reply into = dos_write_bytes(writer.ax(), "w");
        if (!into.carry || into.ax() != 33) std::_Exit(20);
        dos_seek(writer.ax(), 0, 150);
        if (dos_write_bytes(writer.ax(), "x").ax() != 1) std::_Exit(21);
        std::string bytes;
        dos_seek(reader.ax(), 0, 149);
        const Reply from = dos_read_bytes(reader.ax(), 1, bytes);
        if (readable && (!from.carry || from.ax() != 33)) std::_Exit(22);
        std::_Exit(0);
    }
    ASSERT_TRUE(baton.wait_ready());
    const uint16_t mine = dos_open("SHARED.DAT", 2).ax();
    ASSERT_FALSE(dos_lock(mine, LOCK, 100, 50).carry);
    ASSERT_TRUE(baton.tell_go());
    expect_ended_well(ending_of(victim));
}

INSTANTIATE_TEST_SUITE_P(Victims, UsersShare, testing::ValuesIn(user_cases),
                         [](const testing::TestParamInfo<UserCase>& info) { return std::string(info.param.name); });

// A program that used the file much forks; a third process then locks bytes 100-149. The
// copy, which shares the program's open files, meets the lock, and so does the program:
// at the copy's first transfers, and after the copy used the files so much that it
// watches them itself.
struct CopyCase {
    const char* name;
    bool used_in_the_copy;  // before the lock is taken
};

constexpr CopyCase copy_cases[] = {
    {"at_its_first_use", false},
    {"after_much_use_of_its_own", true},
};

class CopyMeetsLocks : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyMeetsLocks, TakenAfterTheFork) {
    TestMachine machine;
    make_shared_file(machine);
    const uint16_t read_write = dos_open("SHARED.DAT", 2).ax();
    const uint16_t read_only = dos_open("SHARED.DAT", 0).ax();
    ASSERT_TRUE(use_much(read_write, read_only));
    Baton baton;
    const pid_t copy = fork();
    if (copy == 0) {
        if (GetParam().used_in_the_copy && !use_much(read_write, read_only)) std::_Exit(1);
        if (!baton.tell_ready() || !baton.wait_go()) std::_Exit(2);
        std::_Exit(first_wrong_answer(read_write, read_only));
    }
    ASSERT_TRUE(baton.wait_ready());
    {
        Holder other(2, 100, 50);
        ASSERT_TRUE(other.held);
        ASSERT_TRUE(baton.tell_go());
        EXPECT_EQ(ending_of(copy), 0) << "the copy";
        EXPECT_EQ(first_wrong_answer(read_write, read_only), 0) << "the program";
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyMeetsLocks, testing::ValuesIn(copy_cases),
                         [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// No real-time signal can be queued for the program (as when events flooding a stopped
// program have used up its user's pending signals, and the host sends SIGIO instead): it
// lives on, meets a lock another process takes, and reads what another process wrote.
TEST(SignalsUsedUp, TheProgramLivesAndMeetsLocks) {
    TestMachine machine;
    make_shared_file(machine);
    const std::string data = machine.host_path("SHARED.DAT");
    const int ending = in_another_process([&] {
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_SIGPENDING, &none) != 0) return CANNOT_HERE;
        const uint16_t read_write = dos_open("SHARED.DAT", 2).ax();
        const uint16_t read_only = dos_open("SHARED.DAT", 0).ax();
        if (!use_much(read_write, read_only)) return 1;
        const int grown = in_another_process([&] {
            const int fd = open(data.c_str(), O_WRONLY);
            return fd >= 0 && pwrite(fd, "more", 4, 400) == 4;
        });
        if (grown != 0) return 2;
        std::string bytes;
        dos_seek(read_only, 0, 400);
        if (dos_read_bytes(read_only, 8, bytes).carry || bytes != "more") return 3;
        Holder other(2, 100, 50);
        if (!other.held) return 4;
        return first_wrong_answer(read_write, read_only);
    });
    expect_ended_well(ending);
}

}  // namespace
}  // namespace rig::test
