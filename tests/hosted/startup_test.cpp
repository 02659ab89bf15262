// The start-up as the emulated loader runs it: the process facts, the memory it keeps, the
// image's own block when the image is not behind the PSP, the coprocessor, the program's
// name under each kind of host, and the start-up that makes no DOS call.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "build_programs.h"
#include "case_names.h"
#include "rig/dos/error_number.h"
#include "rig/dos/register_block.h"
#include "emulated_calls.h"
#include "machine.h"
#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/dos/program_path.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/emulated/pc/vectors.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"
#include "test_program.h"

extern char** environ;

namespace rig::test {
namespace {

constexpr uint16_t MEMORY_TOP = 0xA000;  // 640 KiB, where the last block ends

// ---- The memory-block chain --------------------------------------------------------------

struct Block {
    uint16_t segment;  // the block's first paragraph, one after its control block
    uint16_t owner;
    uint16_t size;
};

uint32_t control(uint16_t block) { return static_cast<uint32_t>(block - 1) << 4; }

// Every block from the first one on; empty when the chain is broken or misses the top.
std::vector<Block> chain(uint16_t first_block) {
    std::vector<Block> blocks;
    for (uint16_t b = first_block; blocks.size() < 1000;) {
        const uint8_t kind = emulated::read8(control(b));
        if (kind != 'M' && kind != 'Z') return {};
        blocks.push_back({b, emulated::read16(control(b) + 1), emulated::read16(control(b) + 3)});
        const uint32_t end = uint32_t{b} + blocks.back().size;
        if (kind == 'Z') return end == MEMORY_TOP ? blocks : std::vector<Block>{};
        b = static_cast<uint16_t>(end + 1);
    }
    return {};
}

// The owner of the block that holds the paragraph, or FFFFh when no block does.
uint16_t owner_of(const std::vector<Block>& blocks, uint16_t paragraph) {
    for (const Block& b : blocks) {
        if (paragraph >= b.segment - 1 && paragraph < b.segment + b.size) return paragraph < b.segment ? 0xFFFF : b.owner;
    }
    return 0xFFFF;
}

bool owns_any(const std::vector<Block>& blocks, uint16_t owner) {
    for (const Block& b : blocks) {
        if (b.owner == owner) return true;
    }
    return false;
}

// ---- What a started program saw ----------------------------------------------------------

struct Seen {
    uint16_t psp, code, image_end, environment;
    uint16_t paragraphs, image_block;
    uint16_t fpu_present, fpu_control_word;
    uint8_t dos_major, dos_minor;
    std::string name;
    std::vector<Block> blocks;
};
Seen seen;

int16_t record(int16_t, char** argv) {
    seen = {};
    seen.psp = psp_segment;
    seen.code = platform::code_segment();
    seen.image_end = image_end_segment;
    seen.environment = platform::far_read16(make_far(psp_segment, 0x2C));
    seen.paragraphs = program_paragraphs;
    seen.image_block = image_block_segment;
    seen.fpu_present = fpu_present;
    seen.fpu_control_word = fpu_control_word;
    seen.dos_major = dos_major;
    seen.dos_minor = dos_minor;
    seen.name = argv[0];
    return 0;
}

// Also the chain while the program runs, from the first block on: the program's
// environment, the first block DOS gave out, unless a test says otherwise.
uint16_t chain_start = 0;

int16_t record_with_chain(int16_t argc, char** argv) {
    record(argc, argv);
    seen.blocks = chain(chain_start != 0 ? chain_start : seen.environment);
    return 0;
}

emulated::ExitRecord start(emulated::MachineConfig config, ProgramMain program = record, bool boot = true) {
    if (config.program_path == nullptr) config.program_path = "C:\\RIG\\RIGERR.EXE";
    if (boot) emulated::boot(config);
    sys_regs = {};
    error_number = 0;
    set_program(program);
    const char* const argv[] = {"rigerr", "3", "34", nullptr};
    const emulated::ExitRecord exit = emulated::run_program(3, argv);
    set_program(nullptr);
    return exit;
}

TEST(Startup, ImageBehindThePsp) {
    start({}, record_with_chain);
    EXPECT_EQ(seen.code, seen.psp + 0x10);
    EXPECT_EQ(seen.image_block, 0);
    EXPECT_EQ(seen.paragraphs, 0x10 + (seen.image_end - seen.code)) << "the PSP and the image";
    ASSERT_FALSE(seen.blocks.empty()) << "a consistent chain";
    EXPECT_EQ(owner_of(seen.blocks, seen.psp), seen.psp);
    EXPECT_EQ(owner_of(seen.blocks, static_cast<uint16_t>(seen.image_end - 1)), seen.psp) << "the image's last paragraph";
    EXPECT_EQ(owner_of(seen.blocks, static_cast<uint16_t>(seen.image_end + 1)), 0) << "memory above the image is free";
}

TEST(Startup, ImageElsewhereHasABlockOfItsOwn) {
    emulated::MachineConfig config;
    config.image_gap = 0x40;
    const emulated::ExitRecord exit = start(config, record_with_chain);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(seen.code, seen.psp + 0x10 + 0x40);
    EXPECT_EQ(seen.image_block, seen.code);
    ASSERT_FALSE(seen.blocks.empty()) << "a consistent chain while it runs";
    for (const Block& b : seen.blocks) {
        if (b.segment == seen.psp) {
            EXPECT_EQ(b.size, 0x10) << "the PSP's block holds the PSP alone";
        }
        if (b.segment == seen.code) {
            EXPECT_EQ(b.owner, seen.psp);
            EXPECT_EQ(b.size, seen.image_end - seen.code) << "the image's block holds the image alone";
        }
    }
    EXPECT_EQ(owner_of(seen.blocks, static_cast<uint16_t>(seen.psp + 0x20)), 0) << "the gap went back to DOS";
    const std::vector<Block> after = chain(seen.environment);
    ASSERT_FALSE(after.empty()) << "a consistent chain after the exit";
    EXPECT_FALSE(owns_any(after, seen.psp)) << "every block released";
    EXPECT_EQ(owner_of(after, seen.code), 0);
}

// A larger free block elsewhere: DOS hands that one out, not the one at the code segment.
// The start-up gives it back and keeps the image inside the PSP's block.
TEST(Startup, AnotherBlockFromDosLeavesTheImageInThePspBlock) {
    emulated::MachineConfig config;
    config.image_gap = 0x3000;
    config.program_path = "C:\\RIG\\PARENT.EXE";
    TestMachine parent(config);
    const uint16_t parent_psp = dos({.ax = 0x6200}).regs.bx;
    const uint16_t first = platform::far_read16(make_far(parent_psp, 0x2C));
    make_room_for_a_child(0x4200);  // above the parent's data segment
    const Reply hole = dos({.ax = 0x4800, .bx = 0x2000});
    ASSERT_FALSE(hole.carry);
    ASSERT_FALSE(dos({.ax = 0x4800, .bx = 1}).carry);
    ASSERT_FALSE(raise(0x21, {.ax = 0x4900, .es = hole.ax()}).carry);

    chain_start = first;
    start(config, record_with_chain, false);
    chain_start = 0;
    EXPECT_EQ(seen.code, seen.psp + 0x10 + 0x3000);
    EXPECT_EQ(seen.image_block, 0) << "no block of its own";
    const std::vector<Block>& running = seen.blocks;
    ASSERT_FALSE(running.empty()) << "a consistent chain while it runs";
    EXPECT_EQ(owner_of(running, seen.code), seen.psp) << "the image lies in the process's memory";
    EXPECT_EQ(owner_of(running, static_cast<uint16_t>(seen.image_end - 1)), seen.psp);
    EXPECT_EQ(owner_of(running, static_cast<uint16_t>(hole.ax() + 0x100)), 0) << "the other block given back";
    const std::vector<Block> after = chain(first);
    ASSERT_FALSE(after.empty());
    EXPECT_FALSE(owns_any(after, seen.psp));
}

TEST(Startup, StayResidentWithAnImageBlockEndsWith255) {
    emulated::MachineConfig config;
    config.image_gap = 0x40;
    const emulated::ExitRecord exit = start(config, [](int16_t argc, char** argv) -> int16_t {
        record(argc, argv);
        stay_resident(5);
    });
    EXPECT_EQ(exit.status, 255);
    EXPECT_FALSE(exit.resident);
    EXPECT_NE(seen.image_block, 0);
    const std::vector<Block> after = chain(seen.environment);
    ASSERT_FALSE(after.empty());
    EXPECT_FALSE(owns_any(after, seen.psp)) << "nothing stays";
}

struct CoprocessorCase {
    const char* name;
    bool present;
    uint16_t fpu_present;
    uint16_t control_word;
};

constexpr CoprocessorCase coprocessor_cases[] = {
    {"present", true, 1, 0x037F},
    {"absent", false, 0, 0},
};

class Coprocessor : public testing::TestWithParam<CoprocessorCase> {};

TEST_P(Coprocessor, Probed) {
    emulated::MachineConfig config;
    config.coprocessor = GetParam().present;
    start(config);
    EXPECT_EQ(seen.fpu_present, GetParam().fpu_present);
    EXPECT_EQ(seen.fpu_control_word, GetParam().control_word);
}

INSTANTIATE_TEST_SUITE_P(Startup, Coprocessor, testing::ValuesIn(coprocessor_cases), RowName{});

// ---- The program's name by host ----------------------------------------------------------

std::vector<std::string> crowded_texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back("RIG_FILLER_" + std::to_string(i) + "=" + std::string(100, 'v'));
    return texts;
}

struct HostCase {
    const char* name;
    uint8_t dos_major;
    uint8_t dos_minor;
    const char* program_path;
    bool no_environment;
    bool crowded;
    const char* expected;
};

// A configured path longer than DOS's 127 bytes: the name at its end still comes through.
const std::string long_configured_path = "C:\\" + std::string(150, 'D') + "\\LONGNAME.EXE";

const HostCase host_cases[] = {
    {"DOS_5", 5, 0, "C:\\RIG\\RIGERR.EXE", false, false, "RIGERR"},
    {"a_configured_path_past_127_bytes", 5, 0, long_configured_path.c_str(), false, false, "LONGNAME"},
    {"DOS_3_30", 3, 30, "C:\\RIG\\RIGERR.EXE", false, false, "RIGERR"},
    {"DOS_2_11", 2, 11, "C:\\RIG\\RIGERR.EXE", false, false, "C"},
    {"no_environment", 5, 0, "C:\\RIG\\RIGERR.EXE", true, false, "COMMAND"},
    {"an_environment_larger_than_the_block", 5, 0, "C:\\RIG\\RIGERR.EXE", false, true, "RIGERR"},
    {"the_host_path_of_the_test_binary", 5, 0, nullptr, false, true, "RIG_TESTS"},
};

class ProgramName : public testing::TestWithParam<HostCase> {};

TEST_P(ProgramName, FromTheEnvironment) {
    const HostCase& c = GetParam();
    std::vector<std::string> texts = c.crowded ? crowded_texts() : std::vector<std::string>{"PATH=C:\\DOS"};
    std::vector<const char*> environment;
    for (const std::string& t : texts) environment.push_back(t.c_str());
    environment.push_back(nullptr);
    emulated::MachineConfig config;
    config.dos_major = c.dos_major;
    config.dos_minor = c.dos_minor;
    config.no_environment = c.no_environment;
    config.environment = environment.data();
    if (c.program_path != nullptr) config.program_path = c.program_path;
    emulated::boot(config);  // the host's own path stays when none is given
    start(config, record, false);
    EXPECT_EQ(seen.name, c.expected);
    EXPECT_EQ(seen.dos_major, c.dos_major);
    EXPECT_EQ(seen.dos_minor, c.dos_minor);
}

INSTANTIATE_TEST_SUITE_P(Startup, ProgramName, testing::ValuesIn(host_cases), RowName{});

// The program's path in the environment block, from the path it is run by: a host path on
// drive C:, "C:" then the bytes with lower case letters upper case and '\' for '/' (a
// relative path from the root), a DOS path as it is. No byte with its top bit set is
// changed, whatever its low seven bits are. A path longer than the loader's 128 bytes with
// the NUL loses leading directories until it fits, so that it still ends in the program's
// own name; a name longer by itself keeps its start.
struct ProgramPathCase {
    const char* name;
    std::string path;
    std::string dos;
};

const ProgramPathCase program_path_cases[] = {
    {"none", "", "C:"},
    {"seven_bytes", "/usr/bi", "C:\\USR\\BI"},
    {"eight_bytes", "/usr/bin", "C:\\USR\\BIN"},
    {"nine_bytes", "/usr/bin/", "C:\\USR\\BIN\\"},
    {"a_word_and_some", "/usr/local/bin/rigerr", "C:\\USR\\LOCAL\\BIN\\RIGERR"},
    {"the_bytes_next_to_the_letters", "/`az{@AZ[/.\\", "C:\\`AZ{@AZ[\\.\\"},
    {"bytes_with_the_top_bit", "/\x80\xAF\xC1\xDA\xDC\xE1\xFA\xFF/", "C:\\\x80\xAF\xC1\xDA\xDC\xE1\xFA\xFF\\"},
    {"a_relative_host_path", "tools/next.exe", "C:\\TOOLS\\NEXT.EXE"},
    {"a_dos_path", "D:\\Tools\\Next.exe", "D:\\Tools\\Next.exe"},
    {"125_bytes", "/" + std::string(124, 'x'), "C:\\" + std::string(124, 'X')},
    {"a_relative_path_of_124_bytes", std::string(124, 'x'), "C:\\" + std::string(124, 'X')},
    {"a_relative_path_of_125_bytes", std::string(125, 'x'), "C:\\" + std::string(124, 'X')},
    {"178_bytes_ending_in_the_name", "/" + std::string(120, 'a') + "/" + std::string(48, 'z') + "/suprobe",
     "C:\\" + std::string(48, 'Z') + "\\SUPROBE"},
    {"126_bytes_losing_one_folder", "/a/" + std::string(115, 'b') + "/suprobe", "C:\\" + std::string(115, 'B') + "\\SUPROBE"},
    {"a_long_relative_path", std::string(100, 'r') + "/" + std::string(30, 's') + "/n", "C:\\" + std::string(30, 'S') + "\\N"},
    {"a_long_dos_path", "E:\\" + std::string(130, 'd') + "\\Name.exe", "E:\\Name.exe"},
    {"more_than_125_bytes", "/" + std::string(200, 'y'), "C:\\" + std::string(124, 'Y')},
    {"a_name_longer_than_the_room", "/usr/" + std::string(200, 'y'), "C:\\" + std::string(124, 'Y')},
};

class ProgramPath : public testing::TestWithParam<ProgramPathCase> {};

TEST_P(ProgramPath, AsDosShowsIt) {
    const ProgramPathCase& c = GetParam();
    constexpr size_t SIZE = 128;  // the loader's
    char out[SIZE + 8];
    std::memset(out, 0x55, sizeof out);
    emulated::dos_program_path(out, SIZE, c.path.data(), c.path.size());
    EXPECT_EQ(std::string(out), c.dos);
    for (size_t i = SIZE; i < sizeof out; ++i) EXPECT_EQ(out[i], 0x55) << "past the room, byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Startup, ProgramPath, testing::ValuesIn(program_path_cases), RowName{});

// A program built with rig_program, run from a copy at a host path of each length, finds its
// own name: past the environment's 127 bytes, and past the 512 the loader once read of it.
std::string write_output_of(const std::string& program) {
    FILE* out = tmpfile();
    if (out == nullptr) return "no file for the output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
    const ProgramCommand command(program, {});
    pid_t pid = 0;
    int status = -1;
    if (command.spawn(&pid, &actions) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string written;
    rewind(out);
    for (int c; (c = fgetc(out)) != EOF;) written += static_cast<char>(c);
    fclose(out);
    return status == 0 ? written : "exit status " + std::to_string(status);
}

class HostPathLength : public testing::TestWithParam<size_t> {};

TEST_P(HostPathLength, TheProgramFindsItsOwnName) {
    char pattern[] = "/tmp/rig-name-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string top = pattern;
    std::string folder = top;
    const std::string name = "/suprobe";
    // Folders of at most 200 bytes, none left a byte short of the length.
    while (folder.size() + name.size() < GetParam()) {
        const size_t left = GetParam() - name.size() - folder.size();
        folder += "/" + std::string(left - 1 <= 200 ? left - 1 : std::min<size_t>(200, left - 3), 'z');
        ASSERT_TRUE(std::filesystem::create_directory(folder));
    }
    const std::string program = folder + name;
    ASSERT_EQ(program.size(), GetParam());
    std::filesystem::copy_file(RIG_OWN_NAME_PATH, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EXPECT_EQ(write_output_of(program), "SUPROBE");
    std::filesystem::remove_all(top);
}

INSTANTIATE_TEST_SUITE_P(Startup, HostPathLength, testing::Values(40, 125, 126, 178, 700, 3000),
                         [](const auto& info) { return std::to_string(info.param) + "_bytes"; });

// Each program run in the PC finds its own path in its environment, and its own name in
// it, whether it is run from its start-up or only loaded: after the first, whose path is
// the configured one, each is given the path it is run by.
struct NextProgramCase {
    const char* name;
    bool run;  // from its start-up; else only loaded
    std::string run_by;
    std::string path;
    const char* expected;
};

const NextProgramCase next_program_cases[] = {
    {"run_by_its_name", true, "second", "C:\\SECOND", "SECOND"},
    {"run_by_a_dos_path", true, "C:\\TOOLS\\Second.exe", "C:\\TOOLS\\Second.exe", "Second"},
    {"run_by_a_host_path", true, "/usr/local/bin/second", "C:\\USR\\LOCAL\\BIN\\SECOND", "SECOND"},
    {"loaded_by_a_relative_host_path", false, "tools/next.exe", "C:\\TOOLS\\NEXT.EXE", "NEXT"},
    {"loaded_by_a_long_host_path", false, "/" + std::string(150, 'd') + "/suprobe", "C:\\SUPROBE", "SUPROBE"},
};

// The path after the environment's variables and the count.
std::string environment_path(uint16_t environment) {
    uint16_t at = 0;
    while (platform::far_read8(make_far(environment, at)) != 0 || platform::far_read8(make_far(environment, static_cast<uint16_t>(at + 1))) != 0) ++at;
    std::string path;
    for (at = static_cast<uint16_t>(at + 4); platform::far_read8(make_far(environment, at)) != 0; ++at) {
        path += static_cast<char>(platform::far_read8(make_far(environment, at)));
    }
    return path;
}

class NextProgram : public testing::TestWithParam<NextProgramCase> {};

TEST_P(NextProgram, HasItsOwnPath) {
    const NextProgramCase& c = GetParam();
    emulated::MachineConfig config;
    config.program_path = "C:\\RIG\\FIRST.EXE";
    emulated::boot(config);
    set_program(record);
    const char* const first[] = {"first", nullptr};
    ASSERT_EQ(emulated::run_program(1, first).status, 0);
    EXPECT_EQ(seen.name, "FIRST") << "the first program's path is the configured one";
    EXPECT_EQ(environment_path(seen.environment), "C:\\RIG\\FIRST.EXE");
    const char* const next[] = {c.run_by.c_str(), nullptr};
    uint16_t environment = 0;
    std::string name;
    if (c.run) {
        ASSERT_EQ(emulated::run_program(1, next).status, 0);
        environment = seen.environment;
        name = seen.name;
    } else {
        const uint16_t psp = emulated::load_process(1, next);
        environment = platform::far_read16(make_far(psp, 0x2C));
        dos_major = config.dos_major;  // as the start-up records it
        char buffer[PROGRAM_NAME_SIZE];
        name = program_base_name(buffer, environment);
    }
    set_program(nullptr);
    EXPECT_EQ(environment_path(environment), c.path);
    EXPECT_EQ(name, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Startup, NextProgram, testing::ValuesIn(next_program_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second machine booted in the same process shows its first program the path configured
// for it, as the first machine did, not the name that program is run by.
TEST(Startup, ASecondBootShowsItsFirstProgramTheConfiguredPath) {
    emulated::MachineConfig config;
    config.program_path = "C:\\RIG\\FIRST.EXE";
    emulated::boot(config);
    set_program(record);
    const char* const first[] = {"first", nullptr};
    const char* const second[] = {"second", nullptr};
    ASSERT_EQ(emulated::run_program(1, first).status, 0);
    ASSERT_EQ(emulated::run_program(1, second).status, 0);
    ASSERT_EQ(seen.name, "SECOND");
    config.program_path = "C:\\RIG\\AGAIN.EXE";
    emulated::boot(config);
    const char* const again[] = {"other", nullptr};
    ASSERT_EQ(emulated::run_program(1, again).status, 0);
    set_program(nullptr);
    EXPECT_EQ(environment_path(seen.environment), "C:\\RIG\\AGAIN.EXE");
    EXPECT_EQ(seen.name, "AGAIN");
}

// DOS 2 builds the environment without the count word and the path that DOS 3 adds.
TEST(Startup, Dos2EnvironmentHasNoCountAndNoPath) {
    const char* const environment[] = {"PATH=C:\\DOS", nullptr};
    emulated::MachineConfig config;
    config.dos_major = 2;
    config.environment = environment;
    start(config);
    using namespace std::string_literals;
    const std::string expected = "PATH=C:\\DOS\0\0\0\0\0\0"s;
    std::string block;
    for (uint16_t i = 0; i < expected.size(); ++i) block += static_cast<char>(platform::far_read8(make_far(seen.environment, i)));
    EXPECT_EQ(block, expected);
}

// However the host's texts lie in its memory (one after another as the kernel lays out a
// new process's, with other bytes between, with or without a zero, out of order, one
// inside another, too many to fit whole, a stray zero between two), the block holds the
// listed texts that fit, in order. Texts that lie one after another are copied in one run,
// which a stray zero between two, at any distance from the first, must end.
struct LayoutCase {
    const char* name;
    std::string (*bytes)();
    std::vector<size_t> starts;  // where in the bytes each text starts
};

using namespace std::string_literals;

std::string short_texts() { return "A=1\0BB=22\0C=3\0X=9\0"s; }

// LONG does not fit; D does.
std::string crowded_texts_with_a_long_one() {
    std::string bytes = short_texts();
    bytes.resize(2000, 'v');
    bytes += "LONG=" + std::string(2030, 'w') + '\0' + "D=4\0"s;
    bytes[1999] = '\0';
    return bytes;
}

// A text of LENGTH characters, its end, a stray zero, then M=1 at LENGTH + 2.
template <size_t LENGTH>
std::string stray_zero_after() {
    return "L=" + std::string(LENGTH - 2, 'v') + "\0\0M=1\0"s;
}

const LayoutCase layout_cases[] = {
    {"one_after_another", short_texts, {0, 4, 10}},
    {"other_bytes_between", short_texts, {0, 14}},
    {"other_bytes_between_and_no_zero", short_texts, {0, 5}},
    {"out_of_order", short_texts, {10, 0, 4}},
    {"one_inside_another", short_texts, {0, 2}},
    {"too_many_to_fit_whole", crowded_texts_with_a_long_one, {0, 4, 10, 14, 2000, 4036}},
    {"a_stray_zero_after_4_bytes", stray_zero_after<4>, {0, 6}},
    {"a_stray_zero_after_15_bytes", stray_zero_after<15>, {0, 17}},
    {"a_stray_zero_after_62_bytes", stray_zero_after<62>, {0, 64}},
    {"a_stray_zero_after_63_bytes", stray_zero_after<63>, {0, 65}},
    {"a_stray_zero_after_78_bytes", stray_zero_after<78>, {0, 80}},
};

// The host's own environment for a while. The loader takes it as it lies; a configured
// environment is first laid out afresh, one text after another.
struct HostEnvironmentScope {
    explicit HostEnvironmentScope(const char** texts) : saved(environ) { environ = const_cast<char**>(texts); }
    ~HostEnvironmentScope() { environ = saved; }
    char** saved;
};

class EnvironmentLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(EnvironmentLayout, BlockHoldsTheTextsThatFit) {
    const LayoutCase& c = GetParam();
    const std::string bytes = c.bytes();
    std::vector<const char*> environment;
    for (const size_t start : c.starts) environment.push_back(bytes.data() + start);
    environment.push_back(nullptr);
    constexpr const char* PATH = "C:\\P.EXE";
    constexpr size_t BLOCK = 2048;
    std::string expected;
    for (const char* text : environment) {
        if (text == nullptr) break;
        const std::string t = std::string(text) + '\0';
        if (expected.size() + t.size() + 3 + std::strlen(PATH) + 1 <= BLOCK) expected += t;
    }
    if (expected.empty()) expected += '\0';
    expected += "\0\1\0"s + PATH + '\0';
    emulated::MachineConfig config;
    config.program_path = PATH;
    {
        const HostEnvironmentScope host(environment.data());
        start(config);
    }
    std::string block;
    for (uint16_t i = 0; i < expected.size(); ++i) block += static_cast<char>(platform::far_read8(make_far(seen.environment, i)));
    EXPECT_EQ(block, expected);
}

INSTANTIATE_TEST_SUITE_P(Startup, EnvironmentLayout, testing::ValuesIn(layout_cases), RowName{});

// ---- No DOS at start-up ------------------------------------------------------------------

uint16_t version_calls = 0;
FarPtr dos_before{};

void counting_dos(emulated::Cpu& cpu, void*) {
    if (cpu.ah() == 0x30) ++version_calls;
    emulated::run_handler(dos_before, cpu);
}

// The switch is a build-time setting, so it is cleared in a process of its own, after the
// loader has put the image's statics in place; the process then ends the host process.
[[noreturn]] void start_without_dos() {
    emulated::boot({});
    dos_before = emulated::get_vector(0x21);
    emulated::set_vector(0x21, emulated::install_routine(counting_dos, nullptr));
    const char* const argv[] = {"rigerr", "3", "34", nullptr};
    const uint16_t psp = emulated::load_process(3, argv);
    use_dos_at_startup = 0;
    set_program([](int16_t argc, char** words) -> int16_t {
        const std::string name = words[0];
        if (name != "XX") exit_process(1);
        if (dos_major != 0 || dos_minor != 0) exit_process(2);
        if (version_calls != 0) exit_process(3);
        exit_process(argc == 3 ? 0 : 4);
    });
    start_process(psp);
}

TEST(StartupDeathTest, WithoutDosTheNameIsXX) {
    EXPECT_EXIT(start_without_dos(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rig::test
