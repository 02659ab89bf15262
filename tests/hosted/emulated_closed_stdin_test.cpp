// The PC in a process whose standard input is closed, as a daemon's or a cron job's is, or
// whose descriptors 0-2 all are. The host gives every new descriptor the lowest free
// number, so what the PC opens lands there first: the console it opens for a program is
// still the terminal, a missing file is still a missing file, and none of the descriptors
// the PC keeps for itself (the drive root, the news ring and its checks, the watches of
// files, the mapping of one) stays on a standard number, where handle 0 would find it once
// the handles are set again at a program's end. Each case runs in a forked child that
// closes the descriptors before the PC boots.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "case_names.h"
#include "emulated_calls.h"
#include "machine.h"
#include "rig/platform/emulated/dos/dos.h"

namespace rig::test {
namespace {

constexpr uint16_t FILE_NOT_FOUND = 2;
constexpr uint16_t PATH_NOT_FOUND = 3;
constexpr uint16_t INVALID_HANDLE = 6;
constexpr uint8_t LOCK = 0;

// A number the test keeps its own descriptors at, above those the PC takes.
constexpr int KEPT = 100;

// Moves a descriptor to KEPT or above, so that the standard numbers stay free.
int kept_high(int fd) {
    if (fd < 0) return -1;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, KEPT);
    close(fd);
    return moved;
}

// Whether the standard numbers below `closed` are all free on the host: no descriptor the
// PC opened stayed on one.
bool still_closed(int closed) {
    for (int fd = 0; fd < closed; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    }
    return true;
}

// Handle 0 (and, when they are closed too, 1 and 2) answers invalid handle.
bool standard_handles_invalid(int closed) {
    std::string bytes;
    const Reply in = dos_read_bytes(0, 4, bytes);
    if (!in.carry || in.ax() != INVALID_HANDLE) return false;
    for (uint16_t h = 1; h < closed; ++h) {
        const Reply out = dos_write_bytes(h, "x");
        if (!out.carry || out.ax() != INVALID_HANDLE) return false;
    }
    return true;
}

// A pseudo-terminal made the child's controlling terminal, in raw mode so that the bytes
// pass as they are; its slave closed again, so that only the master (kept high) is open.
int controlling_terminal() {
    if (setsid() < 0) return -1;
    const int master = kept_high(posix_openpt(O_RDWR | O_NOCTTY));
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios mode{};
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0 || tcgetattr(slave, &mode) != 0) return -1;
    cfmakeraw(&mode);
    if (tcsetattr(slave, TCSANOW, &mode) != 0) return -1;
    close(slave);
    return master;
}

std::string read_master(int master, size_t count) {
    std::string got;
    char bytes[64];
    pollfd p{master, POLLIN, 0};
    while (got.size() < count && poll(&p, 1, 5000) > 0) {
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        got.append(bytes, static_cast<size_t>(n));
    }
    return got;
}

// CON, opened while the standard numbers are free, lands on the lowest free handle, and
// is the terminal both ways, the host descriptor behind it above 2.
int console_on_the_terminal(int closed) {
    const int master = controlling_terminal();
    if (master < 0) return 30;
    TestMachine machine;
    const Reply console = dos_open("CON", 2);
    if (console.carry || console.ax() != 0) return 31;
    if (!still_closed(closed)) return 32;
    if (dos_write_bytes(console.ax(), "shown").ax() != 5 || read_master(master, 5) != "shown") return 33;
    std::string typed;
    if (write(master, "k", 1) != 1 || dos_read_bytes(console.ax(), 1, typed).carry || typed != "k") return 34;
    if (dos_close(console.ax()).carry) return 35;
    return standard_handles_invalid(closed) ? 0 : 36;
}

// A process with no controlling terminal that opens a terminal of its own after the boot,
// on descriptor 0: CON, opened for reading, is that terminal, as the copy of what stands for
// the standard input.
int console_of_a_daemon(int) {
    if (setsid() < 0) return 70;
    const int master = kept_high(posix_openpt(O_RDWR | O_NOCTTY));
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 71;
    TestMachine machine;
    termios mode{};
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal != 0 || tcgetattr(terminal, &mode) != 0) return 72;
    cfmakeraw(&mode);
    if (tcsetattr(terminal, TCSANOW, &mode) != 0) return 73;
    const Reply console = dos_open("CON", 0);
    if (console.carry) return 74;
    std::string typed;
    if (write(master, "k", 1) != 1 || dos_read_bytes(console.ax(), 1, typed).carry || typed != "k") return 75;
    return dos_close(console.ax()).carry ? 76 : 0;
}

// A missing file answers file not found in a folder that is there, path not found in one
// that is not: the folder's descriptor may be a standard number, and is a folder all the same.
int missing_files(int) {
    TestMachine machine;
    if (mkdir(machine.host_path("SUB").c_str(), 0755) != 0) return 40;
    const struct {
        const char* path;
        uint16_t code;
    } missing[] = {
        {"ABSENT.TXT", FILE_NOT_FOUND}, {"SUB\\ABSENT.TXT", FILE_NOT_FOUND}, {"NOSUB\\ABSENT.TXT", PATH_NOT_FOUND}};
    for (const auto& m : missing) {
        const Reply opened = dos_open(m.path, 0);
        if (!opened.carry || opened.ax() != m.code) return 41;
        const Reply deleted = dos_delete(m.path);
        if (!deleted.carry || deleted.ax() != m.code) return 42;
    }
    return 0;
}

// A file read often enough to be mapped and watched, and one written often enough to have
// its locks watched and locked: the PC's own descriptors stay above 2 while the files are
// open and after; handle 0 is the closed input again once they are closed, and after a
// program's end, when the handles are set from the host's descriptors anew.
int own_descriptors(int closed) {
    TestMachine machine;
    if (!still_closed(closed)) return 50;  // the drive root
    const Reply made = dos_create("DATA.TXT");
    if (made.carry || made.ax() != 0) return 51;
    if (dos_write_bytes(made.ax(), std::string(200, 'd')).ax() != 200 || dos_close(made.ax()).carry) return 52;
    const Reply reading = dos_open("DATA.TXT", 0);
    const Reply writing = dos_open("DATA.TXT", 2);
    if (reading.carry || writing.carry) return 53;
    for (int n = 0; n < 16; ++n) {
        std::string bytes;
        if (dos_read_bytes(reading.ax(), 10, bytes).carry || bytes != std::string(10, 'd')) return 54;
        if (dos_write_bytes(writing.ax(), "w").ax() != 1) return 55;
    }
    if (dos_lock(writing.ax(), LOCK, 0, 10).carry) return 56;
    if (!still_closed(closed)) return 57;
    if (dos_close(reading.ax()).carry || dos_close(writing.ax()).carry) return 58;
    if (!still_closed(closed) || !standard_handles_invalid(closed)) return 59;
    emulated::dos::end_handles(emulated::machine_config());
    if (!standard_handles_invalid(closed)) return 60;
    return still_closed(closed) ? 0 : 61;
}

struct ClosedCase {
    const char* name;
    int closed;  // descriptors 0 up to this one are closed before the boot
    int (*use)(int closed);
};

constexpr ClosedCase closed_cases[] = {
    {"console_on_the_terminal", 1, console_on_the_terminal},
    {"console_on_the_terminal_all_three_closed", 3, console_on_the_terminal},
    {"console_of_a_daemon", 1, console_of_a_daemon},
    {"console_of_a_daemon_all_three_closed", 3, console_of_a_daemon},
    {"missing_files", 1, missing_files},
    {"missing_files_all_three_closed", 3, missing_files},
    {"own_descriptors", 1, own_descriptors},
    {"own_descriptors_all_three_closed", 3, own_descriptors},
};

class ClosedStandardInput : public testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedStandardInput, ThePcKeepsOffTheFreeNumbers) {
    const ClosedCase& c = GetParam();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int fd = 0; fd < c.closed; ++fd) close(fd);
        exit_child(c.use(c.closed));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStandardInput, testing::ValuesIn(closed_cases), RowName{});

}  // namespace
}  // namespace rig::test
