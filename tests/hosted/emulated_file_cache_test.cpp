// Reads of a file opened for reading alone are served from a mapping of it: what they give
// must stay exactly the file's bytes and size when another handle or another process writes
// to it, appends to it or cuts it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulated_calls.h"
#include "host_features.h"
#include "lock_and_cache_signals.h"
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
    ASSERT_TRUE(emulated::news_ring_ready()) << "the host has a ring with multishot polls; DOS did not take it";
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
    if (emulated::news_ring_ready()) return 2;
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

// A cut that the mapping has not heard of yet, as when another process cuts the file while
// a read copies from it: the copies themselves meet the pages past the new end. Each read
// then gives what the file holds, from the host; the process lives on. The ring's news
// comes before the next read whatever the program does, so to keep the news back the
// steps run in a copy whose news comes by signals, every real-time signal held: 0 when
// all went as they should, else the step that did not.
int cut_under_a_copy() {
    emulated::refuse_news_ring();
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
