// The report command and the ways out of a process, by the tables of tests/commands that
// the DOS leg runs too: inside the emulated PC (handle 2 on a host file) and through the
// built rigerr binary as a process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "build_programs.h"
#include "case_names.h"
#include "cases/exit_words.h"
#include "command_tables.h"
#include "rig/dos/error_number.h"
#include "rig/dos/register_block.h"
#include "host_features.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/report/reporter.h"
#include "rig/runtime/process.h"
#include "test_program.h"

extern char** environ;

namespace rig::test {
namespace {

// The bytes a host descriptor received, from its start.
std::string contents(int fd) {
    std::string all;
    char chunk[512];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) all.append(chunk, static_cast<size_t>(n));
    return all;
}

// A program run on a new emulated PC with handles 1 and 2 on host files.
struct EmulatedRun {
    emulated::ExitRecord exit;
    std::string out;
    std::string err;
};

EmulatedRun run_emulated(ProgramMain program, const std::vector<std::string>& words,
                         emulated::MachineConfig config = {}) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    config.standard_fds[1] = fileno(out);
    config.standard_fds[2] = fileno(err);
    if (config.program_path == nullptr) config.program_path = "C:\\RIG\\RIGERR.EXE";
    emulated::boot(config);
    sys_regs = {};
    error_number = 0;
    std::vector<const char*> argv{"rigerr"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    set_program(program);
    EmulatedRun run{emulated::run_program(static_cast<int>(argv.size() - 1), argv.data()), "", ""};
    set_program(nullptr);
    run.out = contents(fileno(out));
    run.err = contents(fileno(err));
    std::fclose(out);
    std::fclose(err);
    return run;
}

// ---- The report table -------------------------------------------------------------------

const std::vector<CommandRow>& report_rows() {
    static const std::vector<CommandRow> rows = command_table("report.txt");
    return rows;
}

std::string report_row_name(const testing::TestParamInfo<CommandRow>& info) {
    return row_test_name(info.param.text, info.index);
}

class ReportTable : public testing::TestWithParam<CommandRow> {};

TEST_P(ReportTable, InTheEmulatedPc) {
    const EmulatedRun run = run_emulated(report_command, GetParam().words);
    EXPECT_EQ(run.err, GetParam().fields.at(0) + "\r\n");
    EXPECT_EQ(run.exit.status, 0);
    EXPECT_FALSE(run.exit.resident);
    EXPECT_EQ(run.out, "") << "nothing on handle 1";
}

// ---- The rigerr binary ------------------------------------------------------------------

enum class ErrorOutput { pipe, closed, full_device, reader_gone };

struct Spawned {
    int wait_status;
    std::string out;
    std::string err;

    bool exited_with_0() const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }
};

Spawned spawn_rigerr(const std::vector<std::string>& words, ErrorOutput error_output = ErrorOutput::pipe,
                     char* const* environment = environ) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    int gone[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
    switch (error_output) {
        case ErrorOutput::pipe: posix_spawn_file_actions_adddup2(&actions, fileno(err), 2); break;
        case ErrorOutput::closed: posix_spawn_file_actions_addclose(&actions, 2); break;
        case ErrorOutput::full_device: posix_spawn_file_actions_addopen(&actions, 2, "/dev/full", O_WRONLY, 0); break;
        case ErrorOutput::reader_gone:
            if (pipe(gone) != 0) std::abort();
            close(gone[0]);
            posix_spawn_file_actions_adddup2(&actions, gone[1], 2);
            break;
    }
    std::vector<std::string> argv{RIG_RIGERR_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProgramCommand rigerr(RIG_RIGERR_PATH, argv);
    pid_t pid = 0;
    Spawned result{-1, "", ""};
    if (rigerr.spawn(&pid, &actions, environment) == 0) {
        waitpid(pid, &result.wait_status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (gone[1] >= 0) close(gone[1]);
    result.out = contents(fileno(out));
    result.err = contents(fileno(err));
    std::fclose(out);
    std::fclose(err);
    return result;
}

TEST_P(ReportTable, ThroughTheBinary) {
    const Spawned run = spawn_rigerr(GetParam().words);
    EXPECT_TRUE(run.exited_with_0()) << "wait status " << run.wait_status;
    EXPECT_EQ(run.err, GetParam().fields.at(0) + "\r\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Commands, ReportTable, testing::ValuesIn(report_rows()), report_row_name);

constexpr char TASKER_LINE[] = "Dunarig: RigJOBS? - Tasker not loaded\r\n";

struct BinaryCase {
    const char* name;
    ErrorOutput error_output;
};

constexpr BinaryCase failed_writes[] = {
    {"handle2_closed", ErrorOutput::closed},
    {"handle2_on_dev_full", ErrorOutput::full_device},
    {"handle2_a_pipe_whose_reader_has_gone", ErrorOutput::reader_gone},
};

class FailedWrite : public testing::TestWithParam<BinaryCase> {};

// The line cannot be written: still exit 0, and no death by a signal.
TEST_P(FailedWrite, StillExits0) {
    const Spawned run = spawn_rigerr({"3", "34"}, GetParam().error_output);
    EXPECT_FALSE(WIFSIGNALED(run.wait_status)) << "signal " << WTERMSIG(run.wait_status);
    EXPECT_TRUE(run.exited_with_0()) << "wait status " << run.wait_status;
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Rigerr, FailedWrite, testing::ValuesIn(failed_writes), RowName{});

struct WordsCase {
    const char* name;
    std::vector<std::string> words;
    const char* line;
};

// Command lines a DOS command tail cannot hold whole: it keeps 126 bytes.
const std::vector<WordsCase>& long_lines() {
    static const std::vector<WordsCase> cases = {
        {"a_thousand_words", std::vector<std::string>(1000, "7"), "Dunarig: RigROUTE? - Set more than once\r\n"},
        {"a_word_longer_than_the_tail", {"3", "34" + std::string(300, 'x')}, TASKER_LINE},
        {"a_first_word_longer_than_the_tail", {std::string(200, '0'), "34"}, "Dunarig: RigBEGIN? - Unknown Error\r\n"},
        {"bytes_above_7Fh", {"3\xC3\xA9", "34\xFF"}, TASKER_LINE},
    };
    return cases;
}

class LongLine : public testing::TestWithParam<WordsCase> {};

TEST_P(LongLine, ThroughTheBinary) {
    const Spawned run = spawn_rigerr(GetParam().words);
    EXPECT_TRUE(run.exited_with_0()) << "wait status " << run.wait_status;
    EXPECT_EQ(run.err, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Rigerr, LongLine, testing::ValuesIn(long_lines()), RowName{});

TEST(RigerrEnvironment, EmptyAndLargerThanTheBlock) {
    char* const none[] = {nullptr};
    const Spawned empty = spawn_rigerr({"3", "34"}, ErrorOutput::pipe, none);
    EXPECT_TRUE(empty.exited_with_0());
    EXPECT_EQ(empty.err, TASKER_LINE) << "env -i";

    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back("RIG_FILLER_" + std::to_string(i) + "=" + std::string(100, 'v'));
    std::vector<char*> large;
    for (std::string& t : texts) large.push_back(t.data());
    large.push_back(nullptr);
    const Spawned crowded = spawn_rigerr({"3", "34"}, ErrorOutput::pipe, large.data());
    EXPECT_TRUE(crowded.exited_with_0());
    EXPECT_EQ(crowded.err, TASKER_LINE) << "a 20 KiB host environment";
}

// `rigerr 3 34` run under a host limit (setrlimit's resource and bytes), handle 2 a pipe:
// what it wrote there, and how it ended.
struct Limited {
    std::string err;
    int status;
};

Limited rigerr_under(int resource, rlim_t bytes) {
    int err[2];
    if (pipe(err) != 0) return {"no pipe", -1};
    const ProgramCommand rigerr(RIG_RIGERR_PATH, {RIG_RIGERR_PATH, "3", "34"});
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{bytes, bytes};
        if (dup2(err[1], 2) != 2) std::_Exit(100);
        if (setrlimit(resource, &limit) != 0) std::_Exit(100);
        rigerr.exec();
        std::_Exit(101);
    }
    close(err[1]);
    Limited run{contents(err[0]), 0};
    close(err[0]);
    if (waitpid(pid, &run.status, 0) != pid) run.status = -1;
    return run;
}

// Under a host file size limit far below the PC's 1 MiB: the PC's memory is no host file,
// so the command starts and reports as ever (handle 2 is a pipe, which no limit touches).
TEST(RigerrLimits, StartsUnderASmallFileSizeLimit) {
    const Limited run = rigerr_under(RLIMIT_FSIZE, 1024);
    EXPECT_FALSE(WIFSIGNALED(run.status)) << "signal " << WTERMSIG(run.status);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "wait status " << run.status;
    EXPECT_EQ(run.err, TASKER_LINE);
}

// Under an address space limit (ulimit -v): the static command reports as ever from 3 MiB;
// below what the PC's memory needs it stops with a message and a status of its own, never by
// a signal, down to about 1.1 MiB (a static C program that writes a line needs about 1 MiB;
// the command's file is larger by the C library's time-zone code). Lower still, the
// program's file and the C library's start-up are refused before any code of ours runs.
struct SpaceLimit {
    const char* name;
    rlim_t kib;
    int status;
    const char* err;
};

constexpr SpaceLimit space_limits[] = {
    {"three_MiB_reports", 3072, 0, "Dunarig: RigJOBS? - Tasker not loaded\r\n"},
    {"two_MiB_is_refused", 2048, 71, "emulated PC: no host memory for the PC's 1 MiB (the host refused it)\n"},
    {"one_and_a_half_MiB_is_refused", 1536, 71, "emulated PC: no host memory for the PC's 1 MiB (the host refused it)\n"},
    {"one_and_an_eighth_MiB_is_refused", 1152, 71, "emulated PC: no host memory for the PC's 1 MiB (the host refused it)\n"},
};

class RigerrSpaceLimit : public testing::TestWithParam<SpaceLimit> {};

TEST_P(RigerrSpaceLimit, ReportsOrStopsWithAStatus) {
    if (!static_program(RIG_RIGERR_PATH)) {
        ASSERT_FALSE(RIG_RIGERR_STATIC) << "rigerr was to be linked statically";
        GTEST_SKIP() << "the sanitizers' rigerr is no static program";
    }
    if (build_programs_emulated()) GTEST_SKIP() << "rigerr runs under an emulator, which the limit would hold too";
    const SpaceLimit& row = GetParam();
    const Limited run = rigerr_under(RLIMIT_AS, row.kib * 1024);
    EXPECT_FALSE(WIFSIGNALED(run.status)) << "signal " << WTERMSIG(run.status);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == row.status) << "wait status " << run.status;
    EXPECT_EQ(run.err, row.err);
}

INSTANTIATE_TEST_SUITE_P(Rigerr, RigerrSpaceLimit, testing::ValuesIn(space_limits), RowName{});

// ---- The exit table ---------------------------------------------------------------------

const std::vector<CommandRow>& exit_rows() {
    static const std::vector<CommandRow> rows = command_table("exits.txt");
    return rows;
}

// What the exiting program's start-up recorded, for the resident case.
uint16_t exiting_psp = 0;
uint16_t exiting_paragraphs = 0;

int16_t recorded_exit(int16_t argc, char** argv) {
    exiting_psp = psp_segment;
    exiting_paragraphs = program_paragraphs;
    return exit_by_words(argc, argv);
}

uint16_t mcb_owner(uint16_t block) { return emulated::read16((static_cast<uint32_t>(block - 1) << 4) + 1); }
uint16_t mcb_size(uint16_t block) { return emulated::read16((static_cast<uint32_t>(block - 1) << 4) + 3); }

class ExitTable : public testing::TestWithParam<CommandRow> {};

TEST_P(ExitTable, InTheEmulatedPc) {
    const CommandRow& row = GetParam();
    const EmulatedRun run = run_emulated(recorded_exit, row.words);
    EXPECT_EQ(run.exit.status, std::stoi(row.fields.at(0)));
    const bool resident = row.fields.at(1) == "resident";
    EXPECT_EQ(run.exit.resident, resident);
    if (row.words.at(0) == "report") {
        EXPECT_EQ(run.err, TASKER_LINE);
    }
    if (!resident) return;
    EXPECT_EQ(run.exit.kept_paragraphs, exiting_paragraphs + 16);
    // The next program runs beside it; the resident block stays its own, at its size.
    const char* const next[] = {"next", nullptr};
    set_program([](int16_t, char**) -> int16_t { exit_process(psp_segment != exiting_psp ? 0 : 1); });
    EXPECT_EQ(emulated::run_program(1, next).status, 0) << "the next program has a PSP of its own";
    set_program(nullptr);
    EXPECT_EQ(mcb_owner(exiting_psp), exiting_psp);
    EXPECT_EQ(mcb_size(exiting_psp), exiting_paragraphs + 16);
}

INSTANTIATE_TEST_SUITE_P(Commands, ExitTable, testing::ValuesIn(exit_rows()), report_row_name);

}  // namespace
}  // namespace rig::test
