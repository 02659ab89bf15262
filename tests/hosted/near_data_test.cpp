// The data segment as programs see it on the emulated PC: a near text that runs past
// offset FFFFh goes on at offset 0; each program loads its own near data, and a resident
// program keeps its own while the next one runs; boot leaves nothing of the machine before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "emulated_calls.h"
#include "rig/format/format.h"
#include "machine.h"
#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/emulated/pc/vectors.h"
#include "rig/report/reporter.h"
#include "rig/runtime/process.h"
#include "test_program.h"
#include "rig/text/parse.h"

namespace rig::test {
namespace {

using namespace literals;

// Writes `text` and its NUL into the data segment from `offset`, wrapping at FFFFh.
void place_near(uint16_t offset, const char* text) {
    const FarPtr at = make_far(platform::data_segment(), offset);
    for (uint16_t i = 0; i <= std::strlen(text); ++i) platform::far_write8(at.advanced(i), static_cast<uint8_t>(text[i]));
}

TEST(NearWrap, TextsRunPastFFFFhOntoOffset0) {
    TestMachine machine;
    // Bytes the machine holds before the first text runs past FFFFh, which may change how
    // the host holds its memory: they must all be there after it.
    const FarPtr outside = make_far(0x5000, 0x0010);
    const FarPtr inside = make_far(platform::data_segment(), 0xF000);  // past the image
    platform::far_write8(outside, 0xA1);
    platform::far_write8(inside, 0xB2);
    place_near(0xFFF8, "wrapped text");
    const char* text = platform::near_pointer<const char>(0xFFF8);
    platform::NearBuffer<64> out;
    EXPECT_EQ(format_string(out.data(), "[%s]"_fmt, text), 14);
    EXPECT_STREQ(out.data(), "[wrapped text]");
    EXPECT_EQ(format_string(out.data(), "[%S]"_fmt, text), 14) << "as a counted text too";

    place_near(0xFFFD, "1234x");
    EXPECT_EQ(parse_decimal(platform::near_pointer<const char>(0xFFFD)), 1234);
    place_near(0xFFFE, "-7f");
    EXPECT_EQ(parse_decimal(platform::near_pointer<const char>(0xFFFE)), -7);
    EXPECT_EQ(platform::near_offset(text + 10), 0x0002) << "a pointer past FFFFh names offset 2";

    EXPECT_EQ(platform::far_read8(outside), 0xA1);
    EXPECT_EQ(platform::far_read8(inside), 0xB2);
    EXPECT_EQ(*platform::near_pointer<uint8_t>(0xF000), 0xB2);
    platform::far_write8(inside, 0xC3);
    EXPECT_EQ(*platform::near_pointer<uint8_t>(0xF000), 0xC3) << "a near pointer still reads the data segment";
    EXPECT_EQ(platform::near_pointer<uint8_t>(0xF000)[0x10000], 0xC3) << "and past FFFFh, round again";
}

// Programs run one after the other in one PC, each changing the library's statics.
int16_t change_statics(int16_t, char**) {
    const bool fresh = error_number == 0 && sys_regs.ax_in == 0x3000 && display_name[0] == '\0';
    error_number = 77;
    set_display_name("changed");
    return static_cast<int16_t>(fresh ? 0 : 1);
}

TEST(NearData, EachProgramLoadsItsOwn) {
    emulated::MachineConfig config;
    config.program_path = "C:\\TESTS\\NEAR.EXE";
    emulated::boot(config);
    set_program([](int16_t argc, char** argv) -> int16_t { exit_process(static_cast<uint16_t>(change_statics(argc, argv))); });
    const char* const argv[] = {"near", nullptr};
    EXPECT_EQ(emulated::run_program(1, argv).status, 0) << "the first program finds them as linked";
    EXPECT_EQ(emulated::run_program(1, argv).status, 0) << "and so does the next: nothing leaks";
    set_program(nullptr);
}

// The first load of a process, however the machine was used before it: the program finds
// the library's statics as linked, and memory past its image keeps what it held.
struct FirstLoad {
    const char* name;
    bool statics_changed;  // by the host, before the load
    bool parked;           // the window asked for its segment before any program ran
    bool memory_marked;    // the first byte of every page from 8000h to 9FFFFh written
};

constexpr FirstLoad first_loads[] = {
    {"nothing_before", false, false, false},
    {"statics_changed_before", true, false, false},
    {"window_parked_and_statics_changed", true, true, false},
    {"memory_past_the_image_holds_bytes", true, false, true},
};

class FirstLoadTest : public testing::TestWithParam<FirstLoad> {};

constexpr uint8_t MARK = 0xA7;
RIG_NEAR uint16_t near_value = 0x1357;
uint16_t loaded_data = 0;

TEST_P(FirstLoadTest, FindsTheNearDataAsLinked) {
    emulated::MachineConfig config;
    config.program_path = "C:\\TESTS\\FIRST.EXE";
    emulated::boot(config);
    const FirstLoad& round = GetParam();
    if (round.parked) {
        EXPECT_NE(emulated::window_segment(), 0);
    }
    if (round.statics_changed) {  // one with a value as linked, and two that are zero
        near_value = 0x1234;
        error_number = 9;
        set_display_name("host");
    }
    if (round.memory_marked) {
        for (uint32_t linear = 0x8000; linear < 0xA0000; linear += 0x1000) {
            platform::far_write8(make_far(static_cast<uint16_t>(linear >> 4), 0), MARK);
        }
    }
    set_program([](int16_t argc, char** argv) -> int16_t {
        loaded_data = platform::data_segment();
        const bool as_linked = near_value == 0x1357;
        near_value = 1;
        exit_process(static_cast<uint16_t>(change_statics(argc, argv) + (as_linked ? 0 : 2)));
    });
    const char* const argv[] = {"first", nullptr};
    EXPECT_EQ(emulated::run_program(1, argv).status, 0) << "the program finds the statics as linked";
    set_program(nullptr);
    if (round.memory_marked) {
        // A page on from the image's end, past the block header DOS writes there.
        const uint32_t past_image = ((emulated::window_size() + 0xFFF) & ~0xFFFu) + 0x1000;
        ASSERT_LT(past_image, 0x10000u);
        EXPECT_EQ(platform::far_read8(make_far(loaded_data, static_cast<uint16_t>(past_image))), MARK) << "memory past the image is as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(NearData, FirstLoadTest, testing::ValuesIn(first_loads),
                         [](const auto& info) { return std::string(info.param.name); });

// A resident program's statics stay at its own data segment while the next program runs.
uint16_t resident_data = 0;

TEST(NearData, AResidentProgramKeepsItsOwn) {
    emulated::MachineConfig config;
    config.program_path = "C:\\TESTS\\TSR.EXE";
    emulated::boot(config);
    set_program([](int16_t, char**) -> int16_t {
        resident_data = platform::data_segment();
        set_display_name("resident");
        stay_resident(0);
    });
    const char* const argv[] = {"tsr", nullptr};
    ASSERT_TRUE(emulated::run_program(1, argv).resident);
    set_program([](int16_t, char**) -> int16_t {
        const bool apart = platform::data_segment() != resident_data && display_name[0] == '\0';
        set_display_name("next");
        exit_process(apart ? 0 : 1);
    });
    EXPECT_EQ(emulated::run_program(1, argv).status, 0) << "the next program has a data segment of its own";
    const uint16_t name_at = platform::near_offset(display_name);
    std::string kept;
    for (uint16_t i = 0; i < 8; ++i) kept += static_cast<char>(platform::far_read8(make_far(resident_data, name_at).advanced(i)));
    EXPECT_EQ(kept, std::string("Resident", 8)) << "the resident program's statics are where it left them";
    set_program(nullptr);
}

TEST(Boot, LeavesNothingOfTheMachineBefore) {
    emulated::MachineConfig config;
    char name[] = "FIRSTNAME";
    config.machine_name = name;
    emulated::boot(config);
    std::strcpy(name, "CHANGED");
    platform::NearBuffer<16> answer;
    EXPECT_FALSE(dos({.ax = 0x5E00, .dx = platform::near_offset(answer.data())}).carry);
    EXPECT_EQ(std::string(answer.data(), 9), "FIRSTNAME") << "the machine keeps its own copy of the name";

    raise(0x21, {.ax = 0x3000, .bx = 0x1234, .si = 0x5678});
    emulated::set_current_flags(0x0ED7);
    emulated::boot({});
    EXPECT_EQ(emulated::current_registers().si, 0) << "no register of a raise before the boot";
    EXPECT_EQ(emulated::current_flags() & platform::CARRY_FLAG, 0) << "nor its flags";
}

TEST(NearDataDeathTest, AHostPointerIsNamedWithTheRoutine) {
    TestMachine machine;
    static const char host_text[] = "not near";
    EXPECT_DEATH(dos_write_string(1, host_text), "dos_write was handed .* not in the data segment");
}

}  // namespace
}  // namespace rig::test
