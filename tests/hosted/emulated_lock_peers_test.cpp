// Region locks of other processes that tell DOS nothing: a program that is not librig's
// opens SHARED.DAT with open(2) and, on that descriptor, locks bytes 0-99 by fcntl, while a
// librig program reads and writes the file; or another librig program does so by 5Ch. The
// librig program's reads and writes of the region answer 33 whatever the file's history:
// the locker opened it before the program's first transfer or after dozens of them, the
// program's transfers having long stopped asking the host each time; and once unlocked, the
// region is served again. The same where the host refuses the program the lease by which it
// learns that nobody else has the file open.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>

#include "case_names.h"
#include "emulated_calls.h"
#include "host_features.h"
#include "lock_holders.h"
#include "machine.h"
#include "refused_call.h"

namespace rig::test {
namespace {

// An exit status: a case whose host can refuse the lease could not refuse it.
constexpr int CANNOT_HERE = 77;

struct PeerCase {
    const char* name;
    LockWay way;
    bool opened_first;  // before the program's first transfer; else after much use of the file
    int lease_refused;  // 0, or the error a filter gives the program's fcntl(F_SETLEASE)
};

constexpr PeerCase peer_cases[] = {
    {"open_file_description_lock_opened_first", LockWay::open_file_description, true, 0},
    {"open_file_description_lock_opened_after_much_use", LockWay::open_file_description, false, 0},
    {"posix_lock_opened_first", LockWay::posix, true, 0},
    {"posix_lock_opened_after_much_use", LockWay::posix, false, 0},
    {"librig_lock_opened_first", LockWay::dos, true, 0},
    {"librig_lock_opened_after_much_use", LockWay::dos, false, 0},
    {"posix_lock_opened_first_lease_refused", LockWay::posix, true, EPERM},
    {"open_file_description_lock_opened_first_lease_refused", LockWay::open_file_description, true, ENOSYS},
};

// The program's one handle of the file: for reading and writing (reads the general way,
// writes the quick way), or for reading alone (reads from the file's mapping).
enum class Access : uint8_t { read_write = 2, read_only = 0 };

bool writes(Access access) { return access == Access::read_write; }

// Dozens of transfers of bytes 300-307, as they are, past the setting up of the file's watch.
bool use_much(uint16_t handle, Access access) {
    std::string bytes;
    for (int i = 0; i < 32; ++i) {
        dos_seek(handle, 0, 300);
        if (writes(access) && dos_write_bytes(handle, std::string(8, 'x')).ax() != 8) return false;
        dos_seek(handle, 0, 300);
        if (dos_read_bytes(handle, 8, bytes).ax() != 8) return false;
    }
    return true;
}

bool answers(const Reply& reply, uint16_t code, uint16_t count) {
    return code != 0 ? reply.carry && reply.ax() == code : !reply.carry && reply.ax() == count;
}

// 0 when a read (and a write) of bytes 10-17 answers `code`, and of bytes 200-207 goes
// through; else the step, from `step`.
int transfers_answer(uint16_t handle, Access access, uint16_t code, int step) {
    std::string bytes;
    dos_seek(handle, 0, 10);
    if (!answers(dos_read_bytes(handle, 8, bytes), code, 8)) return step;
    dos_seek(handle, 0, 10);
    if (writes(access) && !answers(dos_write_bytes(handle, std::string(8, 'x')), code, 8)) return step + 1;
    dos_seek(handle, 0, 200);
    if (!answers(dos_read_bytes(handle, 8, bytes), 0, 8)) return step + 2;
    dos_seek(handle, 0, 200);
    if (writes(access) && !answers(dos_write_bytes(handle, std::string(8, 'x')), 0, 8)) return step + 3;
    return 0;
}

// The librig program, in a process of its own (whose filter ends with it): 0, or the step
// that went wrong.
int program_meets_the_lock(const PeerCase& c, Access access, const std::string& path) {
    const bool filtered = c.lease_refused == 0 || refuse_with_argument(SYS_fcntl, 1, F_SETLEASE, c.lease_refused) == 0;
    if (!filtered) return CANNOT_HERE;
    Locker other(c.way, path, 0, 100);
    if (c.opened_first && !other.open()) return 1;
    const Reply mine = dos_open("SHARED.DAT", static_cast<uint8_t>(access));
    if (mine.carry) return 2;
    if (!use_much(mine.ax(), access)) return 3;
    if (!c.opened_first && (!other.open() || !use_much(mine.ax(), access))) return 4;
    if (!other.lock()) return 5;
    if (const int wrong = transfers_answer(mine.ax(), access, 33, 10)) return wrong;
    if (!other.unlock()) return 6;
    return transfers_answer(mine.ax(), access, 0, 20);
}

class PeerLocks : public testing::TestWithParam<std::tuple<PeerCase, Access>> {
protected:
    PeerLocks() {
        const uint16_t file = dos_create("SHARED.DAT").ax();
        dos_write_bytes(file, std::string(400, 'x'));
        dos_close(file);
    }

    TestMachine machine_;
};

TEST_P(PeerLocks, KeepTheProgramOutOfTheRegion) {
    const auto& [c, access] = GetParam();
    if (c.lease_refused != 0 && !host_filters_calls()) GTEST_SKIP() << "no seccomp filter here";
    const std::string path = machine_.host_path("SHARED.DAT");
    const int ending = in_another_process([&] { return program_meets_the_lock(c, access, path); });
    EXPECT_EQ(ending, 0) << (ending > 128 ? "signal " : "step ") << (ending > 128 ? ending - 128 : ending);
}

INSTANTIATE_TEST_SUITE_P(Regions, PeerLocks,
                         testing::Combine(testing::ValuesIn(peer_cases),
                                          testing::Values(Access::read_write, Access::read_only)),
                         [](const testing::TestParamInfo<std::tuple<PeerCase, Access>>& info) {
                             const bool read_only = std::get<1>(info.param) == Access::read_only;
                             return test_name(std::get<0>(info.param).name) + (read_only ? "_read_only" : "");
                         });

}  // namespace
}  // namespace rig::test
