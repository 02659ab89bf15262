// Pipes, sockets and terminals behind DOS handles: devices that cannot seek, yet no byte read
// from them is lost when the library seeks back over what it read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "case_names.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "emulated_calls.h"
#include "machine.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::test {
namespace {

// Handle 0 reads a pipe whose writing end the test keeps.
class PipeTest : public testing::Test {
protected:
    PipeTest() : machine_(config_for(ends_)) {}
    ~PipeTest() override {
        close(ends_[0]);
        if (ends_[1] >= 0) close(ends_[1]);
    }

    static emulated::MachineConfig config_for(int (&ends)[2]) {
        if (pipe(ends) != 0) std::abort();
        emulated::MachineConfig config;
        config.standard_fds[0] = ends[0];
        return config;
    }

    void send(const std::string& bytes) { ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    std::string read_input(uint16_t count) {
        std::string bytes;
        const Reply reply = dos_read_bytes(0, count, bytes);
        EXPECT_FALSE(reply.carry) << "DOS error " << reply.ax();
        return bytes;
    }

    int ends_[2] = {-1, -1};
    TestMachine machine_;
};

// The text line reader's way: a whole buffer, then back to just past the line. The writer
// stays open, so a read that waited for more would never return.
TEST_F(PipeTest, ReadAfterSeekingBackGetsTheKeptBytes) {
    send("AB\r\nCD\r\n");
    EXPECT_EQ(read_input(10), "AB\r\nCD\r\n");
    EXPECT_EQ(dos_seek(0, 0, 4).dx_ax(), 4u);
    EXPECT_EQ(read_input(10), "CD\r\n");
    EXPECT_EQ(dos_seek(0, 1, 0).dx_ax(), 8u) << "positions count from the device's start";
    send("EF");
    EXPECT_EQ(read_input(10), "EF");
    EXPECT_EQ(dos_seek(0, 2, 0xFFFFFFFD).dx_ax(), 7u) << "the end is the last byte read";
    EXPECT_EQ(read_input(10), "\nEF");
}

TEST_F(PipeTest, SeekingAheadSkipsBytesThatStayReachable) {
    send("ABCDEFGH");
    EXPECT_EQ(read_input(2), "AB");
    dos_seek(0, 0, 5);
    EXPECT_EQ(read_input(3), "FGH");
    dos_seek(0, 0, 2);
    EXPECT_EQ(read_input(10), "CDEFGH");
}

TEST_F(PipeTest, AtTheEndReadsGiveNothing) {
    send("AB");
    close(ends_[1]);
    ends_[1] = -1;
    EXPECT_EQ(read_input(10), "AB");
    EXPECT_EQ(read_input(10), "");
    dos_seek(0, 0, 6);
    EXPECT_EQ(read_input(10), "") << "a seek past the end reads nothing";
    dos_seek(0, 0, 1);
    EXPECT_EQ(read_input(10), "B");
}

TEST_F(PipeTest, DuplicatesShareWhatWasRead) {
    send("one\r\ntwo\r\n");
    const uint16_t copy = dos({.ax = 0x4500}).ax();
    EXPECT_EQ(read_input(5), "one\r\n");
    dos_seek(copy, 0, 0);
    std::string bytes;
    dos_read_bytes(copy, 3, bytes);
    EXPECT_EQ(bytes, "one");
    EXPECT_EQ(read_input(20), "\r\ntwo\r\n");
}

// The device keeps the last 64 KiB it delivered: as far back as one read of FFFFh bytes.
// They lie in a ring, byte q of the device at q mod 64 KiB, so a host read may run round
// its end as it keeps them, and a read back over them may start anywhere in it and run
// round its end as it gives them; either way the device's bytes come in order.
struct RingCase {
    const char* name;
    uint16_t pieces[3];  // the device's bytes as the host reads them (0: no more)
    uint32_t back;       // how far back from the last byte the read starts
    uint16_t count;
};

constexpr RingCase ring_cases[] = {
    {"the_last_64_KiB_from_the_rings_start", {0xFFFF, 0xFFFF, 0x2}, 0x10000, 0xFFFF},
    {"the_last_64_KiB_round_the_rings_end", {0xC000, 0xFFFF, 0x1}, 0x10000, 0xFFFF},
    {"a_few_bytes_across_the_rings_end", {0xFF00, 0x200}, 0x300, 0x300},
};

class KeptBytes : public PipeTest, public testing::WithParamInterface<RingCase> {
protected:
    // No period of 64 KiB: a byte from another lap of the ring would show.
    static uint8_t byte_at(uint32_t at) { return static_cast<uint8_t>(at * 7 + at / 251); }

    // Each piece is sent whole before DOS reads it, so that one host read takes it.
    uint32_t deliver_and_read(const uint16_t (&pieces)[3]) {
        if (fcntl(ends_[1], F_GETPIPE_SZ) < 0x10000 && fcntl(ends_[1], F_SETPIPE_SZ, 0x10000) < 0x10000) {
            ADD_FAILURE() << "a piece would not fit in the pipe";
            return 0;
        }
        uint32_t total = 0;
        for (const uint16_t piece : pieces) {
            if (piece == 0) break;
            std::string bytes(piece, '\0');
            for (uint32_t i = 0; i < piece; ++i) bytes[i] = static_cast<char>(byte_at(total + i));
            send(bytes);
            const Reply reply = raise(0x21, {.ax = 0x3F00, .cx = piece, .ds = FAR_SEGMENT});
            EXPECT_FALSE(reply.carry);
            EXPECT_EQ(reply.ax(), piece);
            total += piece;
        }
        return total;
    }

    static constexpr uint16_t FAR_SEGMENT = 0x5000;  // plain memory of the process's block
};

TEST_P(KeptBytes, AReadBackGivesThemInOrder) {
    const RingCase& c = GetParam();
    const uint32_t total = deliver_and_read(c.pieces);
    ASSERT_FALSE(HasFailure());
    const uint32_t from = total - c.back;
    dos_seek(0, 0, from);
    const Reply back = raise(0x21, {.ax = 0x3F00, .cx = c.count, .ds = FAR_SEGMENT});
    ASSERT_FALSE(back.carry);
    ASSERT_EQ(back.ax(), c.count);
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < c.count; ++i) {
        const uint8_t got = emulated::read8((FAR_SEGMENT << 4) + i);
        if (got != byte_at(from + i) && wrong++ == 0) ADD_FAILURE() << "first wrong byte: device byte " << from + i;
    }
    EXPECT_EQ(wrong, 0u);
    dos_seek(0, 0, total - 0x10001);
    const Reply too_far = raise(0x21, {.ax = 0x3F00, .cx = 16, .ds = FAR_SEGMENT});
    EXPECT_TRUE(too_far.carry) << "a byte no longer kept is never made up";
    EXPECT_EQ(too_far.ax(), 30);
}

// Under the prefix of the devices' suites, which every mode of the suite runs.
INSTANTIATE_TEST_SUITE_P(Devices, KeptBytes, testing::ValuesIn(ring_cases), RowName{});

// Handle 1 on a pipe the host made non-blocking and that is full: the report line's write
// waits until the reader takes the bytes, as a DOS device write does; a reader that goes
// away instead makes it a write fault, not a hang.
struct FullPipeCase {
    const char* name;
    bool reader_drains;  // else it closes its end
};

class FullPipe : public testing::TestWithParam<FullPipeCase> {};

TEST_P(FullPipe, WriteWaitsOrFails) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    size_t queued = 0;
    while (write(ends[1], "f", 1) == 1) ++queued;
    ASSERT_EQ(errno, EAGAIN);
    emulated::MachineConfig config;
    config.standard_fds[1] = ends[1];
    TestMachine machine(config);
    static constexpr char report[] = "Dunarig: RigJOBS? - Tasker not loaded\r\n";
    constexpr uint16_t length = sizeof report - 1;
    std::string received;
    std::thread reader([&] {
        usleep(100 * 1000);
        if (!GetParam().reader_drains) {
            close(ends[0]);
            return;
        }
        char bytes[4096];
        while (received.size() < queued + length) {
            const ssize_t n = read(ends[0], bytes, sizeof bytes);
            if (n <= 0) break;
            received.append(bytes, static_cast<size_t>(n));
        }
    });
    platform::NearBuffer<64> line;
    std::memcpy(line.data(), report, length);
    error_number = 0;
    const int16_t written = dos_write(1, line.data(), length);
    close(ends[1]);  // what was not written by now never comes
    reader.join();
    if (GetParam().reader_drains) {
        EXPECT_EQ(written, length);
        ASSERT_EQ(received.size(), queued + length);
        EXPECT_EQ(received.substr(queued), report);
        close(ends[0]);
    } else {
        EXPECT_EQ(written, -1);
        EXPECT_EQ(sys_regs.ax_out, 29);
        EXPECT_EQ(error_number, 5);
    }
}

constexpr FullPipeCase full_pipe_cases[] = {{"reader_takes_the_bytes", true}, {"reader_goes_away", false}};

INSTANTIATE_TEST_SUITE_P(NonBlocking, FullPipe, testing::ValuesIn(full_pipe_cases), RowName{});

// A FIFO in the drive root is a character device: opening it never waits for the other
// end (a child with an alarm stands guard), a lock on it is an invalid function, and bytes
// sent through it arrive.
class FifoInTheRoot : public testing::TestWithParam<uint8_t> {};

void open_a_fifo(uint8_t access) {
    alarm(5);
    TestMachine machine;
    const std::string path = machine.host_path("QUEUE");
    if (mkfifo(path.c_str(), 0644) != 0) exit_child(10);
    const Reply opened = dos_open("QUEUE", access);
    if (opened.carry) exit_child(11);
    const uint16_t handle = opened.ax();
    const Reply lock = dos_lock(handle, 0, 0, 10);
    if (!lock.carry || lock.ax() != 1) exit_child(12);
    if (access == 0) {
        const int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (writer < 0 || write(writer, "ab", 2) != 2) exit_child(13);
        close(writer);
        std::string bytes;
        if (dos_read_bytes(handle, 10, bytes).carry || bytes != "ab") exit_child(14);
    } else {
        const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0 || dos_write_bytes(handle, "cd").ax() != 2) exit_child(15);
        char bytes[2] = {};
        if (read(reader, bytes, 2) != 2 || bytes[0] != 'c' || bytes[1] != 'd') exit_child(16);
        close(reader);
    }
    exit_child(0);
}

TEST_P(FifoInTheRoot, OpensWithoutWaiting) {
    EXPECT_EXIT(open_a_fifo(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Access, FifoInTheRoot, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<uint8_t>& info) { return "access" + std::to_string(info.param); });

// A socket is read and written through one handle: writes go out and leave the read
// position; a peer that is gone is a write fault, never SIGPIPE.
TEST(SocketDevice, WritesLeaveThePositionAndNeverRaiseSigpipe) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    emulated::MachineConfig config;
    config.standard_fds[0] = ends[0];
    TestMachine machine(config);
    ASSERT_EQ(write(ends[1], "in", 2), 2);
    std::string bytes;
    dos_read_bytes(0, 2, bytes);
    EXPECT_EQ(bytes, "in");
    EXPECT_EQ(dos_write_bytes(0, "out").ax(), 3);
    char peer[4] = {};
    EXPECT_EQ(read(ends[1], peer, 3), 3);
    EXPECT_STREQ(peer, "out");
    EXPECT_EQ(dos_seek(0, 1, 0).dx_ax(), 2u);
    close(ends[1]);
    const Reply broken = dos_write_bytes(0, "lost");
    EXPECT_TRUE(broken.carry);
    EXPECT_EQ(broken.ax(), 29);
    close(ends[0]);
}

TEST(NullDevice, ReadsNothingAndTakesEverything) {
    TestMachine machine;
    const uint16_t nul = dos_open("NUL", 2).ax();
    EXPECT_EQ(dos_write_bytes(nul, "gone").ax(), 4);
    std::string bytes = "x";
    EXPECT_FALSE(dos_read_bytes(nul, 10, bytes).carry);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(dos_seek(nul, 1, 0).dx_ax(), 0u);
    dos_close(nul);
}

}  // namespace
}  // namespace rig::test
