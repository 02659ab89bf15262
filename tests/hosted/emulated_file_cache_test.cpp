// Reads of a file opened for reading alone are served from a mapping of it: what they give
// must stay exactly the file's bytes and size when another handle or another process writes
// to it, appends to it or cuts it.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "emulated_calls.h"
#include "machine.h"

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

// A cut that the mapping has not heard of yet, as when another process cuts the file while
// a read copies from it: every real-time signal (the watch's among them) is held back, so
// the copies themselves meet the pages past the new end. Each read then gives what the
// file holds, from the host; the process lives on.
TEST(CachedFileCut, UnderACopyTheReadGivesWhatTheFileHolds) {
    TestMachine machine;
    const std::string path = machine.host_path("PAGES.TXT");
    std::string text(3 * 4096, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    std::ofstream(path, std::ios::binary) << text;
    const uint16_t early = dos_open("PAGES.TXT", 0).ax();
    const uint16_t late = dos_open("PAGES.TXT", 0).ax();
    ASSERT_EQ(read_from(early, 2), "ab") << "the first read maps the file";
    ASSERT_EQ(read_from(late, 2), "ab");

    sigset_t realtime;
    sigset_t before;
    sigemptyset(&realtime);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&realtime, s);
    pthread_sigmask(SIG_BLOCK, &realtime, &before);
    in_another_process([&] { return truncate(path.c_str(), 4096) == 0; });
    dos_seek(early, 0, 4000);
    EXPECT_EQ(read_from(early, 200), text.substr(4000, 96)) << "the cut met in the copy's second page";
    EXPECT_EQ(dos_seek(early, 1, 0).dx_ax(), 4096u);
    dos_seek(late, 0, 9000);
    EXPECT_EQ(read_from(late, 20), "") << "a read wholly past the cut";
    EXPECT_EQ(dos_seek(late, 1, 0).dx_ax(), 9000u);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(dos_seek(late, 2, 0).dx_ax(), 4096u) << "the end is the cut";
}

}  // namespace
}  // namespace rig::test
