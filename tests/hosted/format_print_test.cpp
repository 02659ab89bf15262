// The print front ends over real host descriptors behind DOS handles: a file, a pipe,
// /dev/full and a socket that takes only part of what it is offered.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "rig/dos/error_number.h"
#include "rig/format/print.h"
#include "machine.h"
#include "rig/platform/near.h"

namespace rig::test {
namespace {

using namespace rig::literals;

emulated::MachineConfig with_handles(int in, int out, int err) {
    emulated::MachineConfig config;
    config.standard_fds[0] = in;
    config.standard_fds[1] = out;
    config.standard_fds[2] = err;
    return config;
}

std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
}

TEST(PrintFrontEnds, FileBehindHandle1) {
    char path[] = "/tmp/rig-print-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    {
        TestMachine machine(with_handles(-1, fd, -1));
        EXPECT_EQ(print_console("abc\n%S|%5D\n"_fmt, platform::near_text<"x\ny">(), int16_t{-42}), 17);
    }
    lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(read_all(fd), "abc\r\nx\r\ny|  -42\r\n");
    close(fd);
    unlink(path);
}

// A text far larger than print_buffer reaches the pipe whole, in order.
TEST(PrintFrontEnds, PipeTakesALongTextWhole) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
        TestMachine machine(with_handles(-1, ends[1], -1));
        EXPECT_EQ(print_console("<%3000S>\n%-2000D|"_fmt, platform::near_text<"end">(), int16_t{7}), 5005);
    }
    close(ends[1]);
    const std::string expected = "<" + std::string(2997, ' ') + "end>\r\n7" + std::string(1999, ' ') + "|";
    EXPECT_EQ(read_all(ends[0]), expected);
    close(ends[0]);
}

TEST(PrintFrontEnds, DevFullFails) {
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    TestMachine machine(with_handles(-1, -1, fd));
    error_number = 0;
    EXPECT_EQ(print_handle(2, "abc\n"_fmt), -1);
    EXPECT_EQ(error_number, 5) << "a write fault is an I/O error";
    close(fd);
}

TEST(PrintFrontEnds, ClosedHandleFails) {
    TestMachine machine(with_handles(-1, -1, -1));
    error_number = 0;
    EXPECT_EQ(print_console("abc"_fmt), -1);
    EXPECT_EQ(error_number, 9);
}

// Once a write takes less than it was offered, nothing more is written and the result
// is what arrived. A file size limit makes the short write (a full non-blocking device
// waits until it takes everything, as a DOS device does); the child reports its result.
TEST(PrintFrontEnds, ShortWriteEndsThePrint) {
    char pattern[] = "/tmp/rig-short-XXXXXX";
    const int out = mkstemp(pattern);
    ASSERT_GE(out, 0);
    unlink(pattern);  // the descriptor is all the case needs, whatever assertion fails
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{10000, 10000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) exit_child(1);
        TestMachine machine(with_handles(-1, out, -1));
        const int16_t result = print_console("%30000D%30000D"_fmt, int16_t{1}, int16_t{2});
        exit_child(write(report[1], &result, sizeof result) == sizeof result ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    int16_t result = 0;
    ASSERT_EQ(read(report[0], &result, sizeof result), ssize_t(sizeof result));
    lseek(out, 0, SEEK_SET);
    const std::string arrived = read_all(out);
    EXPECT_EQ(result, 10000);
    EXPECT_EQ(static_cast<size_t>(result), arrived.size());
    EXPECT_EQ(arrived, std::string(arrived.size(), ' '));
    for (int fd : {out, report[0], report[1]}) close(fd);
}

TEST(PrintFrontEnds, CountPast32767IsHeldAt32767) {
    const int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    TestMachine machine(with_handles(-1, fd, -1));
    EXPECT_EQ(print_console("%32767D"_fmt, int16_t{1}), 32767);
    EXPECT_EQ(print_console("%32767D%D"_fmt, int16_t{1}, int16_t{2}), 32767);
    close(fd);
}

}  // namespace
}  // namespace rig::test
