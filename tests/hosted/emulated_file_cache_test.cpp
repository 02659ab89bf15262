// Reads of a file opened for reading alone are served from a mapping of it: what they give
// must stay exactly the file's bytes and size when another handle or another process writes
// to it, appends to it or cuts it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/io_uring.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "case_names.h"
#include "emulated_calls.h"
#include "host_features.h"
#include "lock_and_cache_signals.h"
#include "lock_holders.h"
#include "machine.h"
#include "refused_call.h"

namespace rig::test {
namespace {

std::string read_from(uint16_t handle, uint16_t count) {
    std::string bytes;
    const Reply reply = dos_read_bytes(handle, count, bytes);
    EXPECT_FALSE(reply.carry) << "DOS error " << reply.ax();
    return bytes;
}

// Runs `change` in a child process and waits for it.
template <class Change>
void in_another_process(Change change) {
    const pid_t child = fork();
    if (child == 0) std::_Exit(change() ? 0 : 1);
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
}

class CachedFile : public testing::Test {
protected:
    CachedFile() {
        std::ofstream(machine_.host_path("DATA.TXT"), std::ios::binary) << "0123456789";
        handle_ = dos_open("DATA.TXT", 0).ax();
        EXPECT_EQ(read_from(handle_, 2), "01") << "the first read maps the file";
    }

    TestMachine machine_;
    uint16_t handle_ = 0;
};

TEST_F(CachedFile, SeesAnotherHandlesWritesAndAppends) {
    const uint16_t writer = dos_open("DATA.TXT", 2).ax();
    dos_seek(writer, 0, 2);
    ASSERT_EQ(dos_write_bytes(writer, "AB").ax(), 2);
    dos_seek(writer, 0, 10);
    ASSERT_EQ(dos_write_bytes(writer, "XYZ").ax(), 3) << "written over and beyond the end";
    EXPECT_EQ(read_from(handle_, 20), "AB456789XYZ");
    EXPECT_EQ(dos_seek(handle_, 2, 0).dx_ax(), 13u) << "the end is the file's new end";
    EXPECT_EQ(dos_seek(handle_, 1, 0).dx_ax(), 13u);
    EXPECT_EQ(read_from(handle_, 4), "");
}

TEST_F(CachedFile, SeesAnotherProcessWriteAppendAndCut) {
    const std::string path = machine_.host_path("DATA.TXT");
    in_another_process([&] {
        const int fd = open(path.c_str(), O_WRONLY);
        return fd >= 0 && pwrite(fd, "ab", 2, 2) == 2 && pwrite(fd, "++", 2, 10) == 2;
    });
    EXPECT_EQ(read_from(handle_, 20), "ab456789++");
    in_another_process([&] { return truncate(path.c_str(), 3) == 0; });
    dos_seek(handle_, 0, 1);
    EXPECT_EQ(read_from(handle_, 20), "1a") << "the bytes after the cut are gone";
    EXPECT_EQ(dos_seek(handle_, 2, 0).dx_ax(), 3u) << "the end is the cut";
    in_another_process([&] { return truncate(path.c_str(), 0) == 0; });
    dos_seek(handle_, 0, 0);
    EXPECT_EQ(read_from(handle_, 20), "") << "an empty file reads nothing";
    in_another_process([&] {
        std::ofstream(path, std::ios::binary | std::ios::app) << "new";
        return true;
    });
    EXPECT_EQ(read_from(handle_, 20), "new");
}

// After the mapping served reads and seeks, the host descriptor is where DOS says, so a
// duplicate, a later read after the file changed and a close all agree.
TEST_F(CachedFile, PositionsStayTheFiles) {
    dos_seek(handle_, 1, 3);
    const uint16_t copy = dos({.ax = 0x4500, .bx = handle_}).ax();
    EXPECT_EQ(dos_seek(copy, 1, 0).dx_ax(), 5u) << "a duplicate shares the position";
    EXPECT_EQ(read_from(copy, 2), "56");
    EXPECT_EQ(read_from(handle_, 2), "78");
    dos_close(copy);
    EXPECT_EQ(dos_seek(handle_, 1, 0).dx_ax(), 9u);
}

// What the process holds, as the host tells: its mappings, its descriptors, the files its
// inotify instances watch and the polls its io_uring holds (where the host lists them).
struct Held {
    size_t mappings = 0;
    size_t descriptors = 0;
    size_t watches = 0;
    size_t polls = 0;
    size_t mappings_of_the_file = 0;

    bool operator==(const Held&) const = default;
};

size_t lines_of(const std::string& path, const std::string& holding) {
    std::ifstream in(path);
    size_t count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(holding) != std::string::npos ? 1 : 0;
    return count;
}

// The lines under "PollList:" in a ring's fdinfo, up to the next heading.
size_t polls_of(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    size_t count = 0;
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != ' ' && line[0] != '\t') listing = line == "PollList:";
        else if (listing) ++count;
    }
    return count;
}

Held held(const std::string& file) {
    Held h;
    h.mappings = lines_of("/proc/self/maps", "");
    h.mappings_of_the_file = lines_of("/proc/self/maps", file);
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return h;
    for (const dirent* entry; (entry = readdir(fds)) != nullptr;) {
        if (entry->d_name[0] == '.') continue;
        ++h.descriptors;
        const std::string name = entry->d_name;
        char target[64] = {};
        if (readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1) < 0) continue;
        const std::string kind = target;
        if (kind == "anon_inode:inotify") h.watches += lines_of("/proc/self/fdinfo/" + name, "inotify wd:");
        if (kind == "anon_inode:[io_uring]") h.polls += polls_of("/proc/self/fdinfo/" + name);
    }
    closedir(fds);
    return h;
}

std::ostream& operator<<(std::ostream& out, const Held& h) {
    return out << h.mappings << " mappings (" << h.mappings_of_the_file << " of the file), " << h.descriptors
               << " descriptors, " << h.watches << " watches, " << h.polls << " polls";
}

// Each open of a file read through its mapping takes a mapping, an inotify descriptor (a
// spare one, after the first) and its watch, and, read often enough, a watch for others'
// locks; its close gives them all back. Two handles at a time, closed in either order,
// share the watch for locks. More opens than the host lets a user have inotify instances
// (128 by default), so that one the host still held for a closed descriptor would leave the
// last open unmapped.
TEST_F(CachedFile, OpensAndClosesGiveBackWhatTheyTook) {
    const auto open_read_close = [](int turn) {
        const Reply first = dos_open("DATA.TXT", 0);
        const Reply second = dos_open("DATA.TXT", 0);
        ASSERT_FALSE(first.carry || second.carry) << "turn " << turn;
        const int reads = turn % 8 == 0 ? 10 : 1;  // ten set the watch for locks
        std::string byte;
        for (int i = 0; i < reads; ++i) {
            dos_read_bytes(first.ax(), 1, byte);
            dos_read_bytes(second.ax(), 1, byte);
        }
        ASSERT_EQ(byte, std::string(1, static_cast<char>('0' + reads - 1))) << "turn " << turn;
        dos_close(turn % 2 == 0 ? first.ax() : second.ax());
        dos_close(turn % 2 == 0 ? second.ax() : first.ax());
    };
    const std::string path = machine_.host_path("DATA.TXT");
    const Held at_first = held(path);
    open_read_close(0);  // what the first use keeps: the news ring, the instance for locks, spares
    const Held before = held(path);
    for (int turn = 1; turn < 1024; ++turn) open_read_close(turn);
    const Held after = held(path);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.watches, at_first.watches) << "a file whose handles are all closed is watched no more";
    const uint16_t again = dos_open("DATA.TXT", 0).ax();
    EXPECT_EQ(read_from(again, 2), "01");
    EXPECT_EQ(held(path).mappings_of_the_file, before.mappings_of_the_file + 1) << "mapped still, after them all";
    dos_close(again);
}

// A forked copy of a process whose file is mapped hears of another process's append by a
// watch of its own, and the parent still hears of it by its own.
TEST_F(CachedFile, ACopyAndItsParentBothHearOfAnAppend) {
    const std::string path = machine_.host_path("DATA.TXT");
    in_another_process([&] {
        const pid_t writer = fork();
        if (writer == 0) {
            std::ofstream(path, std::ios::binary | std::ios::app) << "AB";
            std::_Exit(0);
        }
        std::string bytes;
        const bool waited = waitpid(writer, nullptr, 0) == writer;
        return waited && !dos_read_bytes(handle_, 20, bytes).carry && bytes == "23456789AB";
    });
    EXPECT_EQ(read_from(handle_, 20), "23456789AB");
}

// Another process's events outnumber what the completion queue holds before DOS takes
// any: the poll that the host ended then is armed again, and later news still comes. The
// writer waits for this process after each event, so that each is a completion of its own
// (the host folds the events of one wait into one).
TEST_F(CachedFile, HearsOnAfterAFloodOfNews) {
    const std::string path = machine_.host_path("DATA.TXT");
    int told[2];
    int heard[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(heard), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(path.c_str(), O_WRONLY);
        char byte = 'e';
        // A write and a change of mode queue unlike events, which the host does not fold.
        for (int i = 0; i < 400; ++i) {
            const bool done = i % 2 == 0 ? pwrite(fd, "2", 1, 2) == 1 : fchmod(fd, i % 4 == 1 ? 0640 : 0644) == 0;
            if (!done || write(told[1], &byte, 1) != 1 || read(heard[0], &byte, 1) != 1) std::_Exit(1);
        }
        std::_Exit(pwrite(fd, "!", 1, 10) == 1 ? 0 : 1);
    }
    char byte = 0;
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(read(told[0], &byte, 1) == 1 && write(heard[1], &byte, 1) == 1);
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_EQ(status, 0);
    for (int fd : {told[0], told[1], heard[0], heard[1]}) close(fd);
    EXPECT_EQ(read_from(handle_, 20), "23456789!");
    in_another_process([&] {
        std::ofstream(path, std::ios::binary | std::ios::app) << "?";
        return true;
    });
    EXPECT_EQ(read_from(handle_, 20), "?");
}

// The program takes the real-time signals for itself after its file was mapped: another
// process's append and cut still reach every read.
class CachedFileNews : public CachedFile, public testing::WithParamInterface<ProgramSignals> {};

TEST_P(CachedFileNews, ReachesReadsWhateverTheProgramDoesWithSignals) {
    if (!news_by_ring_here()) GTEST_SKIP() << "the news comes by signals, which the program takes";
    ASSERT_TRUE(os::news_ring_ready()) << "the host has a ring with multishot polls; DOS did not take it";
    const std::string path = machine_.host_path("DATA.TXT");
    const ProgramTakesSignals taken(GetParam());
    in_another_process([&] {
        std::ofstream(path, std::ios::binary | std::ios::app) << "AB";
        return true;
    });
    EXPECT_EQ(read_from(handle_, 20), "23456789AB");
    in_another_process([&] { return truncate(path.c_str(), 4) == 0; });
    EXPECT_EQ(dos_seek(handle_, 2, 0).dx_ax(), 4u) << "the end is the cut";
    dos_seek(handle_, 0, 1);
    EXPECT_EQ(read_from(handle_, 20), "123");
}

INSTANTIATE_TEST_SUITE_P(News, CachedFileNews,
                         testing::Values(ProgramSignals::own_handlers, ProgramSignals::held_back),
                         [](const testing::TestParamInfo<ProgramSignals>& info) {
                             return program_signals_name(info.param);
                         });

// Where a seccomp filter or an older kernel refuses io_uring, the news comes by signals:
// the mapping still hears of another process's append. In a copy of its own, whose filter
// ends with it (none where the host itself refuses io_uring so): 0 when all went as it
// should, else the step that did not.
int heard_without_a_ring(int error) {
    if (!host_answers_with(SYS_io_uring_setup, error) && refuse(SYS_io_uring_setup, error) != 0) return 77;
    TestMachine machine;
    const std::string path = machine.host_path("DATA.TXT");
    std::ofstream(path, std::ios::binary) << "0123456789";
    const uint16_t handle = dos_open("DATA.TXT", 0).ax();
    std::string bytes;
    if (dos_read_bytes(handle, 2, bytes).carry || bytes != "01") return 1;  // the first read maps the file
    if (os::news_ring_ready()) return 2;
    const pid_t writer = fork();
    if (writer == 0) {
        std::ofstream(path, std::ios::binary | std::ios::app) << "AB";
        std::_Exit(0);
    }
    if (waitpid(writer, nullptr, 0) != writer) return 3;
    return !dos_read_bytes(handle, 20, bytes).carry && bytes == "23456789AB" ? 0 : 4;
}

class RefusedRing : public testing::TestWithParam<int> {};

TEST_P(RefusedRing, TheNewsComesBySignals) {
    if (!host_filters_calls() && !host_answers_with(SYS_io_uring_setup, GetParam())) GTEST_SKIP() << "no seccomp filter here";
    const pid_t copy = fork();
    if (copy == 0) std::_Exit(heard_without_a_ring(GetParam()));
    int status = -1;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " (77: the filter was not installed)";
}

INSTANTIATE_TEST_SUITE_P(News, RefusedRing, testing::Values(ENOSYS, EPERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == ENOSYS ? "no_io_uring" : "refused_by_a_filter");
                         });

// Where the host gives no inotify watch (a filter refuses inotify_init1, the user has all
// the instances or watches the host allows), a file is not mapped, its reads go to the
// host and the lock watch asks the host at each of them: the bytes stay the file's after
// another process writes, appends and cuts, and another process's lock keeps reads out of
// its region. With one instance left the first file mapped has it, and the next none.
enum class NoWatch { refused_by_a_filter, instances_used_up, watches_used_up };

struct NoWatchCase {
    const char* name;
    NoWatch why;
    bool first_mapped;  // the first file read got its watch
};

constexpr NoWatchCase no_watch_cases[] = {
    {"inotify_refused_by_a_filter", NoWatch::refused_by_a_filter, false},
    {"one_instance_left", NoWatch::instances_used_up, true},
    {"no_watch_left", NoWatch::watches_used_up, false},
};

bool cut_off_from_watches(NoWatch why) {
    if (why == NoWatch::refused_by_a_filter) return refuse(SYS_inotify_init1, EPERM) == 0;
    return why == NoWatch::instances_used_up ? limit_inotify(1, -1) : limit_inotify(-1, 0);
}

// The file's bytes from `at`, as DOS reads them, or "!" and the DOS error.
std::string bytes_at(uint16_t handle, uint32_t at, uint16_t count) {
    std::string bytes;
    dos_seek(handle, 0, at);
    const Reply reply = dos_read_bytes(handle, count, bytes);
    return reply.carry ? "!" + std::to_string(reply.ax()) : bytes;
}

// Whether `step` ran in another process and ended well.
template <class Step>
bool done_elsewhere(Step step) {
    const pid_t child = fork();
    if (child == 0) std::_Exit(step() ? 0 : 1);
    int status = -1;
    return waitpid(child, &status, 0) == child && status == 0;
}

// One unwatched (or, first, watched) file through another process's changes and lock: 0,
// or the step that went wrong, counted from `step`.
int stays_true(uint16_t handle, const std::string& path, int step) {
    const auto written = [&path](off_t at, const char* text) {
        return done_elsewhere([&] {
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            return fd >= 0 && pwrite(fd, text, std::strlen(text), at) == static_cast<ssize_t>(std::strlen(text));
        });
    };
    if (!written(2, "ab") || !written(10, "++")) return step;
    if (bytes_at(handle, 0, 20) != "01ab456789++") return step + 1;
    if (!done_elsewhere([&] { return truncate(path.c_str(), 3) == 0; })) return step;
    if (bytes_at(handle, 0, 20) != "01a" || dos_seek(handle, 2, 0).dx_ax() != 3u) return step + 2;
    if (!written(0, "0123456789")) return step;
    if (bytes_at(handle, 0, 20) != "0123456789") return step + 3;
    {
        Locker peer(LockWay::open_file_description, path, 4, 2);
        if (!peer.open() || !peer.lock()) return step;
        if (bytes_at(handle, 0, 4) != "0123") return step + 4;
        if (bytes_at(handle, 2, 4) != "!33" || dos_seek(handle, 1, 0).dx_ax() != 2u) return step + 5;
    }
    return bytes_at(handle, 2, 4) == "2345" ? 0 : step + 6;
}

// In a child of its own, whose filter or limits end with it: 0, or the step that went wrong.
int unwatched_files_stay_true(const NoWatchCase& c, const std::string& first, const std::string& second) {
    if (!cut_off_from_watches(c.why)) return 77;
    uint16_t handles[2] = {};
    const std::string* paths[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        std::ofstream(*paths[i], std::ios::binary) << "0123456789";
        const Reply opened = dos_open(i == 0 ? "FIRST.TXT" : "SECOND.TXT", 0);
        if (opened.carry) return 1;
        handles[i] = opened.ax();
        // The first read tries to map the file, the 8th to watch it for locks, the 257th both again.
        for (int n = 0; n < 300; ++n) {
            if (bytes_at(handles[i], 0, 4) != "0123") return 2;
        }
    }
    if ((lines_of("/proc/self/maps", first) > 0) != c.first_mapped) return 3;
    if (lines_of("/proc/self/maps", second) > 0) return 4;
    const int failed = stays_true(handles[0], first, 10);
    return failed != 0 ? failed : stays_true(handles[1], second, 20);
}

class UnwatchedFile : public testing::TestWithParam<NoWatchCase> {
protected:
    TestMachine machine_;
};

TEST_P(UnwatchedFile, ServesTheFilesBytesAndHonoursOthersLocks) {
    const NoWatchCase& c = GetParam();
    if (c.why == NoWatch::refused_by_a_filter && !host_filters_calls()) GTEST_SKIP() << "no seccomp filter here";
    if (c.why != NoWatch::refused_by_a_filter && !host_limits_inotify()) {
        GTEST_SKIP() << "no user namespace of its own with its own inotify limits here";
    }
    const std::string first = machine_.host_path("FIRST.TXT");
    const std::string second = machine_.host_path("SECOND.TXT");
    const pid_t child = fork();
    if (child == 0) exit_child(unwatched_files_stay_true(c, first, second));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " (77: the host was not cut off)";
}

INSTANTIATE_TEST_SUITE_P(Watches, UnwatchedFile, testing::ValuesIn(no_watch_cases), RowName{});

// A host whose io_uring polls only once: a kernel before 5.13 refuses the multishot flag
// (the poll completes with EINVAL), and a poll that ends at its first completion says no
// more will come. A listener of the test's own answers each io_uring_enter of this process
// so, rewriting the multishot polls among the submissions before the kernel reads them.
// DOS must then take the news by signals, and the cache's and the lock watch's news still
// come.
enum class OnePoll { flag_refused, ends_at_once };

struct OnePollCase {
    const char* name;
    OnePoll how;
};

constexpr OnePollCase one_poll_cases[] = {
    {"multishot_flag_refused", OnePoll::flag_refused},
    {"poll_ends_at_its_first_completion", OnePoll::ends_at_once},
};

// The submission entries of this process's rings (mapped at IORING_OFF_SQES): each
// multishot poll among them loses its flag, or gets one the kernel does not know.
void withhold_multishot(OnePoll how) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("anon_inode:[io_uring]") == std::string::npos) continue;
        uintptr_t start = 0;
        uintptr_t end = 0;
        unsigned long long offset = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %llx", &start, &end, &offset) != 3) continue;
        if (offset != IORING_OFF_SQES) continue;
        auto* sqes = reinterpret_cast<io_uring_sqe*>(start);
        for (size_t i = 0; i < (end - start) / sizeof(io_uring_sqe); ++i) {
            io_uring_sqe& sqe = sqes[i];
            if (sqe.opcode != IORING_OP_POLL_ADD || (sqe.len & IORING_POLL_ADD_MULTI) == 0) continue;
            sqe.len = how == OnePoll::ends_at_once ? 0 : 1U << 31;
        }
    }
}

void answer_enters(int listener, OnePoll how) {
    seccomp_notif call{};
    while (next_call(listener, call)) {
        if (static_cast<pid_t>(call.pid) == getpid()) withhold_multishot(how);
        if (!answer_call(listener, call, 0)) exit_child(77);
    }
}

// In a child of its own, whose listener ends with it: 0, or the step that went wrong.
int news_without_multishot(OnePoll how, const std::string& data, const std::string& shared) {
    const int listener = listen_to(SYS_io_uring_enter);
    if (listener < 0) return 77;
    std::thread(answer_enters, listener, how).detach();
    if (os::news_ring_ready()) return 1;
    std::ofstream(data, std::ios::binary) << "0123456789";
    std::ofstream(shared, std::ios::binary) << "0123456789";
    const uint16_t cached = dos_open("DATA.TXT", 0).ax();
    const uint16_t watched = dos_open("SHARED.DAT", 2).ax();
    for (int n = 0; n < 16; ++n) {  // the file is mapped, the other watched for locks
        if (bytes_at(cached, 0, 4) != "0123" || bytes_at(watched, 0, 4) != "0123") return 2;
    }
    if (lines_of("/proc/self/maps", data) == 0) return 3;
    if (!done_elsewhere([&] { return truncate(data.c_str(), 4) == 0 && truncate(data.c_str(), 6) == 0; })) return 4;
    if (bytes_at(cached, 0, 20) != std::string("0123\0\0", 6)) return 5;
    Locker peer(LockWay::open_file_description, shared, 4, 2);
    if (!peer.open() || !peer.lock()) return 6;
    return bytes_at(watched, 2, 4) == "!33" ? 0 : 7;
}

class RingPollsOnce : public testing::TestWithParam<OnePollCase> {
protected:
    TestMachine machine_;
};

TEST_P(RingPollsOnce, TheNewsComesBySignals) {
    if (run_refuses_news_ring()) GTEST_SKIP() << "this run never asks the host for a ring";
    if (!host_has_news_ring()) GTEST_SKIP() << "the host has no ring whose multishot polls could be withheld";
    const std::string data = machine_.host_path("DATA.TXT");
    const std::string shared = machine_.host_path("SHARED.DAT");
    const pid_t child = fork();
    if (child == 0) exit_child(news_without_multishot(GetParam().how, data, shared));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 77 && !host_listens_to_calls()) GTEST_SKIP() << "no seccomp listener can answer io_uring_enter here";
    EXPECT_NE(WEXITSTATUS(status), 1) << "DOS took a ring whose polls end at their first answer";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

INSTANTIATE_TEST_SUITE_P(News, RingPollsOnce, testing::ValuesIn(one_poll_cases), RowName{});

// A cut that the mapping has not heard of yet, as when another process cuts the file while
// a read copies from it: the copies themselves meet the pages past the new end. Each read
// then gives what the file holds, from the host; the process lives on. The ring's news
// comes before the next read whatever the program does, so to keep the news back the
// steps run in a copy whose news comes by signals, every real-time signal held: 0 when
// all went as they should, else the step that did not.
int cut_under_a_copy() {
    os::refuse_news_ring();
    TestMachine machine;
    const std::string path = machine.host_path("PAGES.TXT");
    std::string text(3 * 4096, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    std::ofstream(path, std::ios::binary) << text;
    const uint16_t early = dos_open("PAGES.TXT", 0).ax();
    const uint16_t late = dos_open("PAGES.TXT", 0).ax();
    std::string bytes;
    dos_read_bytes(early, 2, bytes);
    if (bytes != "ab") return 1;  // the first read maps the file
    dos_read_bytes(late, 2, bytes);
    if (bytes != "ab") return 2;
    {
        const ProgramTakesSignals held(ProgramSignals::held_back);
        const pid_t cutter = fork();
        if (cutter == 0) std::_Exit(truncate(path.c_str(), 4096) == 0 ? 0 : 1);
        int status = -1;
        if (waitpid(cutter, &status, 0) != cutter || status != 0) return 3;
        dos_seek(early, 0, 4000);
        if (dos_read_bytes(early, 200, bytes).carry || bytes != text.substr(4000, 96)) return 4;  // met in page 2
        if (dos_seek(early, 1, 0).dx_ax() != 4096u) return 5;
        dos_seek(late, 0, 9000);
        if (dos_read_bytes(late, 20, bytes).carry || !bytes.empty()) return 6;  // wholly past the cut
        if (dos_seek(late, 1, 0).dx_ax() != 9000u) return 7;
    }
    return dos_seek(late, 2, 0).dx_ax() == 4096u ? 0 : 8;  // the end is the cut
}

TEST(CachedFileCut, UnderACopyTheReadGivesWhatTheFileHolds) {
    const pid_t copy = fork();
    if (copy == 0) std::_Exit(cut_under_a_copy());
    int status = -1;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

}  // namespace
}  // namespace rig::test
