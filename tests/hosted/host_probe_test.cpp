// The environment probe over configured emulated hosts, with the raises it makes counted
// and their registers checked; the task manager TASKMGR run as a program that stays
// resident and is found, asked and chained through by the next programs; the hosts
// answering a program run in the PC; the built hostinfo binary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "build_programs.h"
#include "case_names.h"
#include "rig/dos/error_number.h"
#include "rig/dos/register_block.h"
#include "emulated_calls.h"
#include "rig/host/probe.h"
#include "rig/host/ticks.h"
#include "hostinfo/host_info.h"
#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/emulated/pc/vectors.h"
#include "rig/runtime/process.h"
#include "taskmgr/task_manager.h"
#include "test_program.h"

namespace rig::test {
namespace {

// ---- A clock on virtual time: one tick a read, across midnight when a test says -------

uint32_t virtual_day = 0;
// Stays below TICKS_PER_DAY, the rest being counted in virtual_day. Both run on from test to test,
// so a test that depends on an exact time sets them before its first read, and the others compare
// differences.
uint32_t virtual_ticks = 0;
// Reads left before a wait is taken for one that never ends and the run stops; 0: no bound.
uint32_t virtual_reads_left = 0;

// Returns the time as it stood and then moves it on one tick, so the first read after a test sets
// the clock gives exactly the value set. With n reads left, n - 1 of them succeed and the nth
// stops the whole run.
emulated::ClockReading virtual_clock() {
    if (virtual_reads_left != 0 && --virtual_reads_left == 0) {
        ADD_FAILURE() << "the wait never ends";
        // A failed expectation alone would not break the wait loop that is calling this, so the
        // process ends here.
        std::exit(1);
    }
    const emulated::ClockReading now{virtual_day, virtual_ticks};
    // The last tick of a day is still handed out with the old day number; the read after it gives
    // tick 0 of the next day.
    if (++virtual_ticks == TICKS_PER_DAY) {
        virtual_ticks = 0;
        ++virtual_day;
    }
    return now;
}

// ---- Raises ------------------------------------------------------------------------------

uint32_t raises_of(uint8_t vector) {
    // raise_count may run past what the log holds, so the index is bounded by RAISES_KEPT as well.
    // Raises beyond that limit are not counted here.
    uint32_t n = 0;
    for (uint32_t i = 0; i < emulated::raise_count() && i < emulated::RAISES_KEPT; ++i) {
        if (emulated::raise_at(i).vector == vector) ++n;
    }
    return n;
}

// Raises of 1Ah come once per clock read and would bury the rest. Leaving them out lets a test
// address the other raises by their position.
std::vector<emulated::Raise> raises_except_clock() {
    std::vector<emulated::Raise> kept;
    for (uint32_t i = 0; i < emulated::raise_count() && i < emulated::RAISES_KEPT; ++i) {
        if (emulated::raise_at(i).vector != 0x1A) kept.push_back(emulated::raise_at(i));
    }
    return kept;
}

// ---- A machine with resident task managers, then a process for library calls -----------

emulated::ExitRecord run_words(ProgramMain program, std::vector<const char*> words) {
    // The null pointer ends argv as main expects it; it is then taken off again in the count, so
    // {"taskmgr", "C0"} runs with argc 2.
    words.push_back(nullptr);
    set_program(program);
    const emulated::ExitRecord exit = emulated::run_program(static_cast<int>(words.size() - 1), words.data());
    // The program is set for this one run only, so a later run has to name its own.
    set_program(nullptr);
    return exit;
}

// TASKMGR's own lines go nowhere.
int null_output() {
    // Opened on the first call and shared by the later boots, so a table of many cases does not
    // use up descriptors.
    static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

// Boots, runs TASKMGR with each id, then loads a process for library calls unless told not to.
void boot_with_task_managers(emulated::MachineConfig config, const std::vector<const char*>& ids, bool load = true) {
    if (config.program_path == nullptr) config.program_path = "C:\\TESTS\\PROBE.EXE";
    // Only the default clock is replaced; a clock the test chose itself stays.
    if (config.clock == emulated::host_clock) config.clock = virtual_clock;
    config.standard_fds[1] = null_output();
    config.standard_fds[2] = null_output();
    emulated::boot(config);
    for (const char* id : ids) {
        // A failed assertion leaves this function but not the test that called it, which then goes
        // on with no process loaded.
        ASSERT_TRUE(run_words(tools::task_manager, {"taskmgr", id}).resident) << "TASKMGR " << id;
    }
    if (!load) return;
    // The resident programs must be in memory before this process is loaded, because the tests
    // then call the library as the program that came after them.
    const char* const argv[] = {"probe", nullptr};
    emulated::load_process(1, argv);
    // Library calls leave their registers in sys_regs, so both globals are cleared to give each
    // test the same start.
    sys_regs = {};
    error_number = 0;
}

// ---- The probe table ---------------------------------------------------------------------

struct ProbeCase {
    // One configured host and what the probe must leave behind on it. The rows fill the fields by
    // position, so a new field has to go into every row at the same place.
    const char* name;
    uint8_t dos_major, dos_minor;
    uint8_t host_function_2;
    const char* task_manager;  // TASKMGR's id word, or none
    emulated::MachineConfig::MultiplexProgram other;
    bool network;
    uint16_t network_bx;
    const char* name_given;    // the network's machine name, or none: 5E00h fails
    bool no_dos_at_startup;
    // Expected:
    uint16_t delay_method, flag_a, flag_b, multiplexed;
    // 0 stands for no task manager found, which the test also uses to tell where task_manager_data
    // must point.
    uint8_t task_manager_id;
    uint16_t network_kind;
    const char* name_read;     // 16 bytes, or none: as it was
    // Exact counts, so a probe that checks one id too many or stops too late fails even when it
    // finds the right answer.
    uint32_t raises, multiplex_raises;
};

// The three words by which a task manager makes itself known; the rows combine them with other ids
// and with one wrong word.
constexpr uint16_t TM_BX = TASK_MANAGER_BX, TM_CX = TASK_MANAGER_CX, TM_DX = TASK_MANAGER_DX;

// The counts add up from the probe's path. With nothing resident: one version call, 128 checks for
// 80h to FFh and one network check, so 130 raises, 129 of them 2Fh. A task manager at C0h ends the
// search after 65 checks and adds one function 10h call: 1 + 65 + 1 + 1 = 68. A network adds one
// 5E00h call on 21h, which raises the total but not the 2Fh count.
const ProbeCase probe_cases[] = {
    {"DOS 3.30, nothing resident", 3, 30, 0, nullptr, {}, false, 0, nullptr, false,
     0, 0, 0, 1, 0, 0, nullptr, 130, 129},
    {"task manager at C0h", 5, 0, 0, "C0", {}, false, 0, nullptr, false,
     1, 0, 0, 1, 0xC0, 0, nullptr, 68, 67},
    {"task manager at 80h, the first id", 5, 0, 0, "80", {}, false, 0, nullptr, false,
     1, 0, 0, 1, 0x80, 0, nullptr, 4, 3},
    {"task manager at FFh, the last id", 5, 0, 0, "FF", {}, false, 0, nullptr, false,
     1, 0, 0, 1, 0xFF, 0, nullptr, 131, 130},
    {"another signature at 80h is skipped", 5, 0, 0, nullptr, {0x80, 0x1111, 0x2222, 0x3333}, false, 0, nullptr, false,
     0, 0, 0, 1, 0, 0, nullptr, 130, 129},
    {"the task manager's words but BX at 81h", 5, 0, 0, "C0", {0x81, 0x5355, TM_CX, TM_DX}, false, 0, nullptr, false,
     1, 0, 0, 1, 0xC0, 0, nullptr, 68, 67},
    {"a second task manager at 90h wins", 5, 0, 0, "C0", {0x90, TM_BX, TM_CX, TM_DX}, false, 0, nullptr, false,
     1, 0, 0, 1, 0x90, 0, nullptr, 20, 19},
    {"minor-127 host answering 12h", 3, 127, 0x12, nullptr, {}, false, 0, nullptr, false,
     2, 0, 0, 0, 0, 0, nullptr, 3, 0},
    {"minor-127 host answering 03h", 3, 127, 0x03, nullptr, {}, false, 0, nullptr, false,
     2, 1, 0, 0, 0, 0, nullptr, 3, 0},
    {"DOS 2.11", 2, 11, 0, nullptr, {}, true, 0x8000, "NAME", false,
     0, 0, 0, 0, 0, 0, nullptr, 1, 0},
    {"network, BX bit 15 set", 3, 30, 0, nullptr, {}, true, 0x8001, "OFFICE", false,
     0, 0, 0, 1, 0, 1, "OFFICE         \0", 131, 129},
    {"network, BX bit 15 clear, name typed with spaces", 3, 30, 0, nullptr, {}, true, 0x7FFF, "  DESK 7 ", false,
     0, 0, 0, 1, 0, 2, "\0\0DESK 7       \0", 131, 129},
    {"a machine name of sixteen spaces", 3, 30, 0, nullptr, {}, true, 0, "                ", false,
     0, 0, 0, 1, 0, 2, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 131, 129},
    {"a machine name call that fails", 3, 30, 0, nullptr, {}, true, 0, nullptr, false,
     0, 0, 0, 1, 0, 2, nullptr, 131, 129},
    {"task manager and network", 5, 0, 0, "C0", {}, true, 0x8000, "SERVER", false,
     1, 0, 0, 1, 0xC0, 1, "SERVER         \0", 69, 67},
    {"no DOS at start-up", 5, 0, 0, "C0", {}, true, 0, "NAME", true,
     0, 1, 1, 0, 0, 0, nullptr, 0, 0},
};

class ProbeTable : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTable, Describes) {
    const ProbeCase& c = GetParam();
    emulated::MachineConfig config;
    config.dos_major = c.dos_major;
    config.dos_minor = c.dos_minor;
    config.host_function_2 = c.host_function_2;
    config.multiplex_programs[0] = c.other;
    config.network = c.network;
    config.network_bx = c.network_bx;
    config.machine_name = c.name_given;
    config.machine_name_number = 7;
    config.keep_raises = true;
    boot_with_task_managers(config, c.task_manager != nullptr ? std::vector<const char*>{c.task_manager}
                                                             : std::vector<const char*>{});
    const char earlier[MACHINE_NAME_SIZE] = "EARLIER NAME";
    std::memcpy(machine_name, earlier, sizeof earlier);
    probe_dos_major = 0;  // as in a program that has not probed before
    probe_dos_minor = 0;
    if (c.no_dos_at_startup) use_dos_at_startup = 0;
    emulated::clear_raises();
    probe_environment();
    use_dos_at_startup = 1;

    EXPECT_EQ(emulated::raise_count(), c.raises);
    EXPECT_EQ(raises_of(0x2F), c.multiplex_raises);
    EXPECT_EQ(delay_method, c.delay_method);
    EXPECT_EQ(probe_flag_a, c.flag_a);
    EXPECT_EQ(probe_flag_b, c.flag_b);
    EXPECT_EQ(multiplex_probed, c.multiplexed);
    EXPECT_EQ(task_manager_id, c.task_manager_id);
    EXPECT_EQ(network_kind, c.network_kind);
    // With no DOS at start-up the version is not asked for: it stays 0.
    EXPECT_EQ(probe_dos_major, c.no_dos_at_startup ? 0 : c.dos_major);
    EXPECT_EQ(probe_dos_minor, c.no_dos_at_startup ? 0 : c.dos_minor);
    const std::string name(machine_name, MACHINE_NAME_SIZE);
    if (c.name_read != nullptr) {
        EXPECT_EQ(name, std::string(c.name_read, MACHINE_NAME_SIZE));
        EXPECT_EQ(machine_name_number, 7);
    } else {
        EXPECT_EQ(name, std::string(earlier, MACHINE_NAME_SIZE)) << "the name as it was";
    }
    const FarPtr own_word = make_far(platform::data_segment(), platform::near_offset(&task_manager_word));
    if (c.task_manager_id == 0) {
        EXPECT_EQ(task_manager_data, own_word) << "the default: task_manager_word";
    } else {
        EXPECT_NE(task_manager_data, own_word) << "the task manager's address";
    }
}

// GoogleTest finds this through the type's namespace and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

// The index keeps test names unique even if two row names come out alike once test_name has made
// them fit for a test name.
INSTANTIATE_TEST_SUITE_P(Hosts, ProbeTable, testing::ValuesIn(probe_cases),
                         [](const auto& info) { return std::to_string(info.index) + "_" + test_name(info.param.name); });

// The search's raises, one by one: AH steps from 80h, AL stays 00h, and BX, CX and DX go
// in as earlier calls left them.
TEST(ProbeRaises, SearchStepsAhAlone) {
    boot_with_task_managers({.keep_raises = true}, {"C0"});
    sys_regs.bx_in = 0x1234;
    sys_regs.cx_in = 0x5678;
    sys_regs.dx_in = 0x9ABC;
    emulated::clear_raises();
    probe_environment();
    const std::vector<emulated::Raise> raised = raises_except_clock();
    ASSERT_EQ(raised.size(), 68u);
    EXPECT_EQ(raised[0].vector, 0x21);
    EXPECT_EQ(raised[0].in.ax, 0x3000);
    for (uint16_t i = 0; i < 65; ++i) {
        EXPECT_EQ(raised[1 + i].vector, 0x2F);
        EXPECT_EQ(raised[1 + i].in.ax, (0x80 + i) << 8) << "check " << i;
        EXPECT_EQ(raised[1 + i].in.bx, 0x1234);
        EXPECT_EQ(raised[1 + i].in.cx, 0x5678);
        EXPECT_EQ(raised[1 + i].in.dx, 0x9ABC);
    }
    EXPECT_EQ(raised[66].in.ax, 0xC010) << "function 10h";
    EXPECT_EQ(raised[67].in.ax, 0xB800) << "the network check";
}

TEST(ProbeRaises, MinorHostGetsTheSameInputsTwice) {
    emulated::MachineConfig config;
    config.dos_major = 3;
    config.dos_minor = 127;
    config.host_fa_answer = 0x4321;
    config.keep_raises = true;
    boot_with_task_managers(config, {});
    emulated::clear_raises();
    probe_environment();
    ASSERT_EQ(emulated::raise_count(), 3u);
    EXPECT_EQ(emulated::raise_at(1).vector, 0xFF);
    EXPECT_EQ(emulated::raise_at(2).vector, 0xFA);
    for (uint32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(emulated::raise_at(i).in.ax, 0x0002);
        EXPECT_EQ(emulated::raise_at(i).in.si, 0x0048);
    }
    EXPECT_EQ(host_fa_result, 0x4321);
}

TEST(ProbeRaises, OneIdTestedAlone) {
    boot_with_task_managers({.keep_raises = true}, {"9A"});
    emulated::clear_raises();
    EXPECT_EQ(find_multiplex_id(0, 0, 0x9A00), 0x9A);
    ASSERT_EQ(emulated::raise_count(), 1u);
    EXPECT_EQ(emulated::raise_at(0).in.ax, 0x9A00);
    EXPECT_EQ(find_multiplex_id(0, 0, 0x9B77), 0) << "nothing at 9Bh; the low byte does not count";
    EXPECT_EQ(emulated::raise_at(1).in.ax, 0x9B00);
}

// The registers of each raise are kept only where the machine is booted to keep them: a
// program that boots the default pays no host pages for them. Either way each is counted.
TEST(ProbeRaises, KeptOnlyWhereAsked) {
    boot_with_task_managers({.keep_raises = true}, {});
    emulated::clear_raises();
    EXPECT_EQ(find_multiplex_id(0, 0, 0x9A00), 0);
    ASSERT_EQ(emulated::raise_count(), 1u);
    EXPECT_EQ(emulated::raise_at(0).in.ax, 0x9A00);
    EXPECT_DEATH(
        {
            boot_with_task_managers({}, {});
            emulated::clear_raises();
            find_multiplex_id(0, 0, 0x9A00);
            if (emulated::raise_count() == 1) emulated::raise_at(0);
        },
        "no such raise kept");
}

// A later run sets what its path reaches and resets task_manager_data alone.
TEST(ProbeRaises, ALaterRunKeepsWhatItDoesNotReach) {
    emulated::MachineConfig config;
    config.network = true;
    config.machine_name = "FIRST";
    boot_with_task_managers(config, {});
    // The first run finds the network and fills in its kind and name; the second, without DOS,
    // ends before it gets to either.
    probe_environment();
    EXPECT_EQ(network_kind, 2);
    use_dos_at_startup = 0;
    probe_environment();
    use_dos_at_startup = 1;
    EXPECT_EQ(network_kind, 2) << "not reached: kept";
    // The name is padded with spaces to 15 characters and closed by a zero in the 16th byte.
    EXPECT_STREQ(machine_name, "FIRST          ");
    EXPECT_EQ(multiplex_probed, 1);
}

// ---- The resident path end to end --------------------------------------------------------

struct ResidentSeen {
    // Filled in by the program while it runs and checked by the test after the program has ended,
    // when its own segments are gone.
    uint16_t method;
    uint8_t id;
    FarPtr data;
    uint16_t waits_before, waits_after, last_ticks;
    int16_t result;
    uint16_t window_before, window_after, stack_before, stack_after;
};
// Lives in the host's memory, not in the PC's, so the program's end does not take it away.
ResidentSeen resident_seen;

// Runs as a program of its own. It takes its data segment and stack pointer on both sides of
// delay, because the wait runs in the resident program on that program's data and must give both
// back.
int16_t probe_and_delay(int16_t, char**) {
    ResidentSeen& s = resident_seen;
    probe_environment();
    s.method = delay_method;
    s.id = task_manager_id;
    s.data = task_manager_data;
    // The first word at the task manager's address counts its waits; the word two bytes further
    // holds the ticks last asked for.
    s.waits_before = platform::far_read16(s.data);
    s.window_before = platform::data_segment();
    s.stack_before = emulated::stack_pointer();
    s.result = delay(2);
    s.window_after = platform::data_segment();
    s.stack_after = emulated::stack_pointer();
    s.waits_after = platform::far_read16(s.data);
    s.last_ticks = platform::far_read16(s.data.advanced(2));
    return 0;
}

// Compares linear addresses, as one byte can be reached through many segment and offset pairs. The
// end is exclusive: a PSP of 1000h with 20h paragraphs covers 10000h to 101FFh.
bool inside_block(FarPtr at, uint16_t psp, uint16_t paragraphs) {
    return at.linear() >= uint32_t{psp} * 16 && at.linear() < (uint32_t{psp} + paragraphs) * 16;
}

TEST(ResidentTaskManager, FoundAndUsedByTheNextProgram) {
    emulated::MachineConfig config;
    config.clock = virtual_clock;
    config.program_path = "C:\\TOOLS\\TASKMGR.EXE";
    config.standard_fds[1] = null_output();
    config.keep_raises = true;
    emulated::boot(config);
    const emulated::ExitRecord tsr = run_words(tools::task_manager, {"taskmgr", "C4"});
    ASSERT_TRUE(tsr.resident);
    EXPECT_EQ(tsr.status, 0);
    EXPECT_EQ(dos({.ax = 0x4D00}).ax(), 0x0300) << "4Dh: termination type 3, stayed resident";
    const uint16_t tsr_psp = emulated::current_process().psp;

    resident_seen = {};
    emulated::clear_raises();
    ASSERT_EQ(run_words(probe_and_delay, {"probe"}).status, 0);
    const ResidentSeen& s = resident_seen;
    EXPECT_EQ(s.method, 1);
    EXPECT_EQ(s.id, 0xC4);
    EXPECT_TRUE(inside_block(s.data, tsr_psp, tsr.kept_paragraphs)) << "the task manager's own data";
    EXPECT_NE(s.data.segment, s.window_before) << "not the probing program's";
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.waits_before, 0);
    EXPECT_EQ(s.waits_after, 1) << "its wait function ran, with its statics where it left them";
    EXPECT_EQ(s.last_ticks, 36) << "DX as delay (2) gave it";
    EXPECT_EQ(s.window_after, s.window_before) << "the caller's data segment back";
    EXPECT_EQ(s.stack_after, s.stack_before) << "and its stack";
    bool wait_raised = false;
    for (const emulated::Raise& r : raises_except_clock()) {
        if (r.vector == 0x2F && r.in.ax == 0xC402) wait_raised = r.in.dx == 36;
    }
    EXPECT_TRUE(wait_raised) << "2Fh with AX = C402h and DX = 36";
    EXPECT_GT(raises_of(0x1A), 36u) << "the task manager waited on the BIOS clock";
}

// A second task manager hooks the same vector after the first: each answers at its own id,
// and the first is reached through the second's hook.
TEST(ResidentTaskManager, ASecondOneChainsToTheFirst) {
    // C1h is loaded last and so sees each 2Fh first; a call for C0h reaches its owner only if the
    // second passes it on.
    boot_with_task_managers({}, {"C0", "C1"});
    EXPECT_EQ(find_multiplex_id(0, 0, 0xC100), 0xC1);
    EXPECT_EQ(find_multiplex_id(0, 0, 0xC200), 0) << "nothing at C2h";
    probe_environment();
    EXPECT_EQ(task_manager_id, 0xC0) << "the lowest id, through the later hook";
    const FarPtr first = task_manager_data;
    // Function 10h at id C1h returns the second's data address in DX:AX. The probe stops at C0h,
    // so the test asks for it by hand.
    sys_regs.ax_in = 0xC110;
    call_interrupt(0x2F);
    const FarPtr second = make_far(sys_regs.dx_out, sys_regs.ax_out);
    EXPECT_NE(first.segment, second.segment) << "each its own data segment";
    // A negative amount counts milliseconds: 1000 of them make 18 ticks, the value checked in the
    // first one's second word.
    EXPECT_EQ(delay(-1000), 0);
    EXPECT_EQ(platform::far_read16(first), 1);
    EXPECT_EQ(platform::far_read16(first.advanced(2)), 18);
    EXPECT_EQ(platform::far_read16(second), 0) << "the second passed the wait on";
    EXPECT_EQ(dos({.ax = 0x3000}).ax() & 0xFF, 5) << "other interrupts untouched";
}

TEST(ResidentTaskManager, RefusesATakenOrBadId) {
    // No process is loaded, as this test only runs programs and makes no library calls.
    boot_with_task_managers({}, {"C0"}, false);
    const emulated::ExitRecord again = run_words(tools::task_manager, {"taskmgr", "C0"});
    EXPECT_FALSE(again.resident);
    EXPECT_EQ(again.status, 1);
    // One below the lowest id, one above FFh and one that is not a hexadecimal number.
    for (const char* bad : {"7F", "100", "xyz"}) {
        const emulated::ExitRecord refused = run_words(tools::task_manager, {"taskmgr", bad});
        EXPECT_FALSE(refused.resident) << bad;
        EXPECT_EQ(refused.status, 1) << bad;
    }
    const emulated::ExitRecord by_default = run_words(tools::task_manager, {"taskmgr"});
    EXPECT_EQ(by_default.status, 1) << "C0h is the default, and taken";
}

// ---- The BIOS clock over an injected clock -----------------------------------------------

TEST(BiosClock, CrossesMidnightOnce) {
    emulated::MachineConfig config;
    config.clock = virtual_clock;
    virtual_day = 3;
    // The three reads give the last two ticks of day 3 and tick 0 of day 4. The third comes out as
    // TICKS_PER_DAY because read_ticks adds midnight_ticks, so the difference stays 2.
    virtual_ticks = TICKS_PER_DAY - 2;
    boot_with_task_managers(config, {});
    midnight_ticks = 0;
    const uint32_t before = read_ticks();
    EXPECT_EQ(before, TICKS_PER_DAY - 2);
    read_ticks();
    const uint32_t after = read_ticks();
    EXPECT_EQ(after - before, 2u) << "the ticks that passed";
    EXPECT_EQ(midnight_ticks, TICKS_PER_DAY);
    EXPECT_EQ(read_ticks() - after, 1u) << "the flag is given once";
}

// ---- The longest wait on every path, over the PC's clock ---------------------------------

enum class Way : uint8_t { busy_wait, task_manager, minor_host };

struct LongestWait {
    const char* name;
    Way way;
    int16_t amount;
    uint32_t day, ticks;  // the clock when delay starts
    // Traced for 1820 s: 32760 ticks, the start read and 32761 more until the difference is above
    // that, so 32762. From 1821 s on, 18 ticks a second would pass 32767, so the wait is held
    // there and takes 32769 reads, or 32768 on the minor-127 host.
    uint32_t reads;       // the clock's reads during delay, a tick each
};

// The busy-wait and TASKMGR end at the first difference above the ticks (the start and
// 32768 more reads for 32767 ticks); the minor-127 host once the ticks have passed.
const LongestWait longest_waits[] = {
    {"busy-wait, 1820 s", Way::busy_wait, 1820, 0, 1000, 32762},
    {"busy-wait, 1821 s over midnight", Way::busy_wait, 1821, 6, TICKS_PER_DAY - 100, 32769},
    {"busy-wait, 32767 s while the low word wraps", Way::busy_wait, 32767, 0, 0x1C000, 32769},
    {"TASKMGR, 1820 s", Way::task_manager, 1820, 0, 1000, 32762},
    {"TASKMGR, 1821 s over midnight", Way::task_manager, 1821, 6, TICKS_PER_DAY - 100, 32769},
    {"TASKMGR, 32767 s while the low word wraps", Way::task_manager, 32767, 0, 0x1C000, 32769},
    {"minor-127 host, 1821 s over midnight", Way::minor_host, 1821, 6, TICKS_PER_DAY - 100, 32768},
    {"minor-127 host, 32767 s while the low word wraps", Way::minor_host, 32767, 0, 0x1C000, 32768},
};

// Time as one number over all days, so a difference taken across midnight comes out right.
uint64_t virtual_now() { return uint64_t{virtual_day} * TICKS_PER_DAY + virtual_ticks; }

class LongestWaitTable : public testing::TestWithParam<LongestWait> {};

TEST_P(LongestWaitTable, EndsAfter32767Ticks) {
    const LongestWait& c = GetParam();
    emulated::MachineConfig config;
    if (c.way == Way::minor_host) {
        config.dos_major = 3;
        config.dos_minor = 127;
    }
    virtual_day = c.day;
    virtual_ticks = c.ticks;
    boot_with_task_managers(config, c.way == Way::task_manager ? std::vector<const char*>{"C0"}
                                                               : std::vector<const char*>{});
    probe_environment();
    // Without this check a row could pass on a different path than the one it names.
    ASSERT_EQ(delay_method, static_cast<uint16_t>(c.way));
    const uint64_t start = virtual_now();
    // Twice the expected reads leaves room for a wrong count to be reported by the last check,
    // while an endless wait still stops. It is set after the probe and cleared after delay, so
    // only delay is bounded.
    virtual_reads_left = 2 * c.reads;
    EXPECT_EQ(delay(c.amount), 0);
    virtual_reads_left = 0;
    EXPECT_EQ(virtual_now() - start, c.reads);
}

void PrintTo(const LongestWait& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Ways, LongestWaitTable, testing::ValuesIn(longest_waits), [](const auto& info) {
    std::string name = std::to_string(info.index) + "_";
    // Test names may hold only letters, digits and underscores. The cast keeps isalnum within its
    // range where char is signed.
    for (const char* p = info.param.name; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// ---- The hosts answer a program run in the PC ---------------------------------------------

std::string run_host_info(emulated::MachineConfig config, std::vector<const char*> words) {
    // A real file behind handle 1 catches what the program prints, carriage returns included, and
    // is removed when closed.
    FILE* out = std::tmpfile();
    config.standard_fds[1] = fileno(out);
    config.program_path = "C:\\TOOLS\\HOSTINFO.EXE";
    config.clock = virtual_clock;
    emulated::boot(config);
    // The program's own name goes first, as argv[0], so callers pass only the arguments.
    words.insert(words.begin(), "hostinfo");
    run_words(tools::host_info, words);
    std::string text;
    // The program wrote through the descriptor, which shares its position with the stream, so
    // reading has to start over from the beginning.
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(HostInfoProgram, MinorHostAnswers) {
    emulated::MachineConfig config;
    config.dos_major = 3;
    config.dos_minor = 127;
    // Only the low 4 bits of this answer decide the first probe flag: 23h ends in 3, which sets
    // it, where 12h in the probe table leaves it 0.
    config.host_function_2 = 0x23;
    config.host_fa_answer = 0xBEEF;
    const std::string out = run_host_info(config, {"delay"});
    EXPECT_NE(out.find("DOS version: 3.127\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("minor-127 host: yes, FAh answered BEEFh\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("delay method: 2\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("probe flags: 1 0\r\n"), std::string::npos) << "23h: the low 4 bits are not 2\n" << out;
    EXPECT_NE(out.find("multiplex probed: no\r\n"), std::string::npos) << out;
    // The clock moves a tick on every read: read_ticks before, the host's 19 reads until 18
    // ticks have passed, read_ticks after.
    EXPECT_NE(out.find("delay (1): 20 ticks\r\n"), std::string::npos) << "the host waited 18 ticks\n" << out;
}

TEST(HostInfoProgram, NetworkAndTaskManagerAnswer) {
    emulated::MachineConfig config;
    config.network = true;
    config.network_bx = 0x8000;
    config.machine_name = " HALL PC";
    config.machine_name_number = 12;
    // A program that answers the installed check but with other words: it counts as installed at
    // D5h and yet not as a task manager.
    config.multiplex_programs[0] = {0xD5, 1, 2, 3};
    const std::string out = run_host_info(config, {"D5", "D6"});
    EXPECT_NE(out.find("DOS version: 5.00\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("network: kind 1\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("machine name: \"\" number 12\r\n"), std::string::npos) << "a leading space empties it\n"
                                                                              << out;
    EXPECT_NE(out.find("task manager: none\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("id D5h: installed\r\nid D6h: nothing\r\n"), std::string::npos) << out;
}

// ---- The built binary ---------------------------------------------------------------------

TEST(HostInfoBinary, DescribesTheDefaultPc) {
    FILE* pipe = popen(ProgramCommand(RIG_HOSTINFO_PATH, {RIG_HOSTINFO_PATH, "B8"}).line().c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    for (int c; (c = std::fgetc(pipe)) != EOF;) out += static_cast<char>(c);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out,
              "DOS version: 5.00\r\nminor-127 host: no\r\nmultiplex probed: yes\r\ntask manager: none\r\n"
              "delay method: 0\r\nnetwork: none\r\nprobe flags: 0 0\r\nid B8h: nothing\r\n");
}

}  // namespace
}  // namespace rig::test
