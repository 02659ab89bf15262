// The standard handles are asked of the host (what the descriptor is, how it is open) only
// when DOS first needs that, so each service must find the answer whichever comes first:
// a read or write, a move, a lock, a duplicate from or onto the handle, its close, or an
// open that looks for the lowest free handle. Each case puts one host descriptor behind
// handle 1 (or handle 0) and starts with one of those.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "case_names.h"
#include "emulated_calls.h"
#include "host_features.h"
#include "machine.h"
#include "rig/platform/emulated/dos/dos.h"
#include "refused_call.h"

namespace rig::test {
namespace {

enum class Host {
    pipe_out,         // a pipe's write end, the test reading the other
    pipe_in,          // a pipe's read end holding "typed"
    file_both,        // a host file holding "abc", open for reading and writing
    file_read_only,   // the same, for reading alone
    file_write_only,  // the same, for writing alone
    closed_at_boot,   // a number that is not open, above a free one
};

// Where the descriptor's number lies: below every free one, or above a free one (where no
// descriptor the PC opens as it boots can take the number once the host closes it).
enum class Place { low, above_a_free_number };

enum class Op { none, write, write_nothing, read, seek_current, seek_end, lock, duplicate, force, close, create, host_closes };

struct Step {
    Op op;
    uint16_t handle = 0;  // for force: BX
    uint16_t other = 0;   // for force: CX; for read: the count
    bool carry = false;
    uint16_t ax = 0;  // the count, position, handle or DOS error code (0 for close and force)
};

struct FirstUseCase {
    const char* name;
    Host host;
    Place place;
    Step steps[6];
    const char* host_got;  // what the pipe's reader got or the host file holds at the end
    const char* file_got;  // F.TXT on drive C:, when a step created it
    uint16_t standard = 1;  // the handle the descriptor is behind
};

constexpr uint16_t INVALID_FUNCTION = 1;
constexpr uint16_t ACCESS_DENIED = 5;
constexpr uint16_t INVALID_HANDLE = 6;

constexpr FirstUseCase first_uses[] = {
    {"pipe_written", Host::pipe_out, Place::low,
     {{Op::write, 1, 0, false, 2}, {Op::seek_current, 1, 0, false, 0}}, "xy", nullptr},
    {"pipe_written_nothing", Host::pipe_out, Place::low, {{Op::write_nothing, 1, 0, false, 0}}, "", nullptr},
    {"pipe_read_from_its_write_end", Host::pipe_out, Place::low, {{Op::read, 1, 4, true, ACCESS_DENIED}}, "", nullptr},
    {"pipe_read", Host::pipe_in, Place::low,
     {{Op::read, 1, 2, false, 2}, {Op::seek_current, 1, 0, false, 2}}, nullptr, nullptr},
    {"pipe_written_at_its_read_end", Host::pipe_in, Place::low, {{Op::write, 1, 0, true, ACCESS_DENIED}}, nullptr, nullptr},
    // One open file behind both names, asked about once: the copy's read moves the original.
    {"pipe_duplicated", Host::pipe_in, Place::low,
     {{Op::duplicate, 1, 0, false, 3}, {Op::read, 3, 2, false, 2}, {Op::seek_current, 1, 0, false, 2},
      {Op::close, 3, 0, false, 0}, {Op::read, 1, 8, false, 3}},
     nullptr, nullptr},
    {"pipe_forced_onto_another_handle", Host::pipe_out, Place::low,
     {{Op::force, 1, 4, false, 0}, {Op::close, 1, 0, false, 0}, {Op::write, 4, 0, false, 2}, {Op::create, 0, 0, false, 1}},
     "xy", ""},
    {"handle_forced_onto", Host::pipe_out, Place::low,
     {{Op::create, 0, 0, false, 3}, {Op::force, 3, 1, false, 0}, {Op::write, 1, 0, false, 2}}, "", "xy"},
    {"handle_closed", Host::pipe_out, Place::low, {{Op::close, 1, 0, false, 0}, {Op::create, 0, 0, false, 1}}, "", ""},
    {"handle_counted_by_an_open", Host::pipe_out, Place::low,
     {{Op::create, 0, 0, false, 3}, {Op::write, 1, 0, false, 2}}, "xy", ""},
    {"pipe_locked", Host::pipe_out, Place::low, {{Op::lock, 1, 0, true, INVALID_FUNCTION}}, "", nullptr},
    {"file_locked", Host::file_both, Place::low, {{Op::lock, 1, 0, false, 0}, {Op::seek_end, 1, 0, false, 3}}, "abc", nullptr},
    {"file_for_reading_read", Host::file_read_only, Place::low,
     {{Op::read, 1, 8, false, 3}, {Op::write, 1, 0, true, ACCESS_DENIED}}, "abc", nullptr},
    // Handle 0 as a program's input: open for reading alone, so even a write of nothing,
    // which would set a file's size, is refused.
    {"pipe_read_by_handle_0_written_nothing", Host::pipe_in, Place::low,
     {{Op::write_nothing, 0, 0, true, ACCESS_DENIED}, {Op::read, 0, 8, false, 5}}, nullptr, nullptr, 0},
    {"file_for_reading_by_handle_0_written_nothing", Host::file_read_only, Place::low,
     {{Op::write_nothing, 0, 0, true, ACCESS_DENIED}, {Op::read, 0, 8, false, 3}}, "abc", nullptr, 0},
    {"file_for_reading_by_handle_0_read_then_written_nothing", Host::file_read_only, Place::low,
     {{Op::read, 0, 2, false, 2}, {Op::write_nothing, 0, 0, true, ACCESS_DENIED}, {Op::seek_end, 0, 0, false, 3}},
     "abc", nullptr, 0},
    {"file_for_writing_written", Host::file_write_only, Place::low,
     {{Op::read, 1, 8, true, ACCESS_DENIED}, {Op::write, 1, 0, false, 2}}, "xyc", nullptr},
    // The host closes the descriptor before DOS ever used the handle, or after: the handle
    // stays taken, and everything but its close answers invalid handle either way. (Above
    // a free number, so that no descriptor the PC opens meanwhile takes the closed one's.)
    {"file_closed_by_the_host_before_its_first_use", Host::file_both, Place::above_a_free_number,
     {{Op::host_closes, 0, 0, false, 0}, {Op::write, 1, 0, true, INVALID_HANDLE}, {Op::read, 1, 8, true, INVALID_HANDLE},
      {Op::seek_current, 1, 0, true, INVALID_HANDLE}, {Op::create, 0, 0, false, 3}, {Op::close, 1, 0, false, 0}},
     "abc", ""},
    {"file_closed_by_the_host_after_its_first_use", Host::file_both, Place::above_a_free_number,
     {{Op::seek_current, 1, 0, false, 0}, {Op::host_closes, 0, 0, false, 0}, {Op::write, 1, 0, true, INVALID_HANDLE},
      {Op::read, 1, 8, true, INVALID_HANDLE}, {Op::seek_current, 1, 0, true, INVALID_HANDLE}, {Op::create, 0, 0, false, 3}},
     "abc", ""},
    {"pipe_above_a_free_number", Host::pipe_out, Place::above_a_free_number,
     {{Op::write, 1, 0, false, 2}, {Op::create, 0, 0, false, 3}}, "xy", ""},
    {"number_closed_at_boot_above_a_free_one", Host::closed_at_boot, Place::above_a_free_number,
     {{Op::write, 1, 0, true, INVALID_HANDLE}, {Op::create, 0, 0, false, 1}}, nullptr, ""},
};

std::string contents(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string drain(int fd) {
    std::string got;
    char bytes[64];
    for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;) got.append(bytes, static_cast<size_t>(n));
    return got;
}

// The host descriptor for the case, and the end the test keeps (the pipe's other end, or -1).
struct Descriptor {
    int fd = -1;
    int kept = -1;
    std::string path;
};

Descriptor make_descriptor(Host host) {
    Descriptor d;
    int ends[2];
    switch (host) {
        case Host::pipe_out:
            if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
            return {ends[1], ends[0], ""};
        case Host::pipe_in:
            if (pipe2(ends, O_CLOEXEC) != 0 || write(ends[1], "typed", 5) != 5) std::abort();
            close(ends[1]);
            return {ends[0], -1, ""};
        case Host::closed_at_boot: return {-1, -1, ""};
        default: break;
    }
    char pattern[] = "/tmp/rig-standard-XXXXXX";
    const int made = mkstemp(pattern);
    if (made < 0 || write(made, "abc", 3) != 3) std::abort();
    close(made);
    d.path = pattern;
    const int flags = host == Host::file_both ? O_RDWR : host == Host::file_read_only ? O_RDONLY : O_WRONLY;
    d.fd = open(pattern, flags | O_CLOEXEC);
    return d;
}

// Moves the descriptor below every free number, or above a run of free ones (the PC's own
// descriptors, opened as it boots, take numbers from that run). With no descriptor, a
// number in the run's place that is surely not open.
int place(int fd, Place where) {
    constexpr int FREE_RUN = 64;
    const int low = fcntl(fd < 0 ? 0 : fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || (where == Place::low && low > fd)) {
        close(low);
        return fd < 0 ? low + FREE_RUN : fd;
    }
    const int moved = where == Place::low ? low : fcntl(fd, F_DUPFD_CLOEXEC, low + FREE_RUN);
    if (moved != low) close(low);
    close(fd);
    return moved;
}

Reply run_step(const Step& step, int fd) {
    switch (step.op) {
        case Op::write: return dos_write_bytes(step.handle, "xy");
        case Op::write_nothing: return dos_write_bytes(step.handle, "");
        case Op::read: {
            std::string bytes;
            return dos_read_bytes(step.handle, step.other, bytes);
        }
        case Op::seek_current: return dos_seek(step.handle, 1, 0);
        case Op::seek_end: return dos_seek(step.handle, 2, 0);
        case Op::lock: return dos_lock(step.handle, 0, 0, 1);
        case Op::duplicate: return dos({.ax = 0x4500, .bx = step.handle});
        case Op::force: return dos({.ax = 0x4600, .bx = step.handle, .cx = step.other});
        case Op::close: return dos_close(step.handle);
        case Op::create: return dos_create("F.TXT");
        case Op::host_closes: close(fd); return {};
        case Op::none: break;
    }
    return {};
}

class FirstUse : public testing::TestWithParam<FirstUseCase> {};

TEST_P(FirstUse, AnswersAsTheHostDescriptorIs) {
    const FirstUseCase& c = GetParam();
    Descriptor d = make_descriptor(c.host);
    const int fd = place(d.fd, c.place);
    emulated::MachineConfig config;
    config.standard_fds[c.standard] = fd;
    TestMachine machine(config);
    bool host_closed = false;
    for (const Step& step : c.steps) {
        if (step.op == Op::none) break;
        host_closed = host_closed || step.op == Op::host_closes;
        const Reply reply = run_step(step, fd);
        if (step.op == Op::host_closes) continue;
        // A lock, a close or a forced duplicate that succeeds answers with the carry alone.
        const bool answers_ax = reply.carry || (step.op != Op::lock && step.op != Op::close && step.op != Op::force);
        EXPECT_EQ(reply.carry, step.carry) << "step " << (&step - c.steps);
        EXPECT_EQ(answers_ax ? reply.ax() : 0, step.ax) << "step " << (&step - c.steps);
    }
    // Before the test closes the descriptors: a handle's last close sets the host position.
    emulated::dos::close_all_handles();
    if (c.file_got != nullptr) {
        EXPECT_EQ(contents(machine.host_path("F.TXT")), c.file_got);
    }
    if (c.host != Host::closed_at_boot && !host_closed) {
        EXPECT_GE(fcntl(fd, F_GETFD), 0) << "a standard descriptor is never closed by DOS";
        close(fd);
    }
    if (d.kept >= 0) {
        EXPECT_EQ(drain(d.kept), c.host_got);
        close(d.kept);
    }
    if (!d.path.empty()) {
        EXPECT_EQ(contents(d.path), c.host_got);
        unlink(d.path.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(StandardHandles, FirstUse, testing::ValuesIn(first_uses), RowName{});

// ---- A standard number taken for a moment while the PC boots ----------------------------

// A thread of the program takes a closed standard number (the lowest free) for a moment,
// just as the PC opens its drive root, and gives it back: the root's descriptor lies above
// it, yet it is closed when the PC sets the handles, so its handle is closed and the next
// DOS open takes it. A listener of the test's own makes the root's open in that moment.
struct MomentCase {
    const char* name;
    int closed;  // the standard number closed, and the handle over it
};

constexpr MomentCase moments[] = {{"descriptor_0", 0}, {"descriptor_1", 1}, {"descriptor_2", 2}};

std::atomic<int> held_for_a_moment{-1};

// The root's open: a folder by path alone, below the test machines' folder.
bool opens_a_drive_root(const seccomp_notif& call) {
    const auto* path = reinterpret_cast<const char*>(call.data.args[1]);
    const auto flags = static_cast<int>(call.data.args[2]);
    return path != nullptr && (flags & O_PATH) != 0 && (flags & O_DIRECTORY) != 0 &&
           std::strncmp(path, "/tmp/rig-drive-", 15) == 0;
}

// Answers the root's open as made while a number is held, once; the kernel makes every
// other open. The thread started before the filter, so its own opens reach the kernel.
void answer_root_open(std::future<int> heard) {
    const int listener = heard.get();
    seccomp_notif call{};
    bool answered = false;
    while (listener >= 0 && next_call(listener, call)) {
        if (answered || !opens_a_drive_root(call)) {
            if (!answer_call(listener, call, 0)) exit_child(77);
            continue;
        }
        answered = true;
        held_for_a_moment = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int root = open(reinterpret_cast<const char*>(call.data.args[1]), static_cast<int>(call.data.args[2]));
        const int error = errno;
        close(held_for_a_moment);
        seccomp_notif_resp response{};
        response.id = call.id;
        response.val = root;
        response.error = root < 0 ? -error : 0;
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response) != 0) exit_child(20);
    }
}

class ClosedOnceTheRootIsOpen : public testing::TestWithParam<MomentCase> {};

TEST_P(ClosedOnceTheRootIsOpen, LeavesItsHandleFree) {
    const MomentCase& c = GetParam();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int fd = 0; fd < 3; ++fd) {
            if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd) exit_child(10);
        }
        std::promise<int> listener;
        std::thread(answer_root_open, listener.get_future()).detach();
        close(c.closed);
        // The listener takes the closed number: moved above 2, so that the number is free.
        const int taken = listen_to(SYS_openat);
        const int heard = taken < 0 ? -1 : fcntl(taken, F_DUPFD_CLOEXEC, 3);
        close(taken);
        listener.set_value(heard);
        if (heard < 0) exit_child(77);
        const TestMachine machine;
        if (held_for_a_moment != c.closed) exit_child(11);  // the number was taken as the root opened
        std::string bytes;
        const Reply reply = c.closed == 0 ? dos_read_bytes(0, 1, bytes) : dos_write_bytes(c.closed, "x");
        if (!reply.carry || reply.ax() != INVALID_HANDLE) exit_child(12);
        const Reply created = dos_create("F.TXT");
        if (created.carry || created.ax() != c.closed) exit_child(13);
        exit_child(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 77 && !host_listens_to_calls()) GTEST_SKIP() << "no seccomp listener can answer openat here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " (12: the handle answered, 13: the next open's handle)";
}

INSTANTIATE_TEST_SUITE_P(StandardHandles, ClosedOnceTheRootIsOpen, testing::ValuesIn(moments), RowName{});

}  // namespace
}  // namespace rig::test
