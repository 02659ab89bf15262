// The emulated PC itself: memory, vectors, the data segment and its stack, the loader and
// the memory arena.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "case_names.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "emulated_calls.h"
#include "machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/pc/vectors.h"
#include "rig/runtime/process.h"
#include "test_program.h"

namespace rig::test {
namespace {

// ---- Memory ----------------------------------------------------------------------------

struct AddressCase {
    const char* name;
    FarPtr at;
    uint32_t linear;
};

constexpr AddressCase address_cases[] = {
    {"FFFF:0010 wraps to 0", make_far(0xFFFF, 0x0010), 0x00000},
    {"FFFF:FFFF wraps to FFEFh", make_far(0xFFFF, 0xFFFF), 0x0FFEF},
    {"F000:FFFF is the last byte", make_far(0xF000, 0xFFFF), 0xFFFFF},
    {"1234:5678", make_far(0x1234, 0x5678), 0x179B8},
};

class AddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, SegmentTimesSixteenPlusOffset) {
    TestMachine machine;
    platform::far_write8(GetParam().at, 0xA5);
    EXPECT_EQ(emulated::read8(GetParam().linear), 0xA5);
    emulated::write8(GetParam().linear, 0x5A);
    EXPECT_EQ(platform::far_read8(GetParam().at), 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Memory, AddressTest, testing::ValuesIn(address_cases), RowName{});

// Host memory is in runs: the data segment's 64 KiB lie in the near-data window, apart
// from the rest, and the memory ends at 1 MiB. Copies, searches and file transfers take
// whole runs where they can; across an edge they must land where byte by byte access
// puts them. Each start is 8 bytes before an edge.
struct EdgeCase {
    const char* name;
    FarPtr (*start)(uint16_t window);
};

constexpr EdgeCase edge_cases[] = {
    {"across_1_MiB", [](uint16_t) { return make_far(0xFFFF, 0x0008); }},
    {"the_offset_wraps_in_its_segment", [](uint16_t) { return make_far(0x3000, 0xFFF8); }},
    {"into_the_window_from_below", [](uint16_t w) { return make_far(static_cast<uint16_t>(w - 8), 0x0078); }},
    {"the_windows_last_bytes_then_its_first", [](uint16_t w) { return make_far(w, 0xFFF8); }},
    {"inside_the_window", [](uint16_t w) { return make_far(w, 0x0100); }},
    {"out_of_the_windows_top", [](uint16_t w) { return make_far(static_cast<uint16_t>(w + 0x0FFF), 0x0078); }},
    {"across_the_windows_top", [](uint16_t w) { return make_far(w, static_cast<uint16_t>(emulated::window_size() - 8)); }},
};

class MemoryEdges : public testing::TestWithParam<EdgeCase> {
protected:
    static constexpr uint16_t SIZE = 16;
    TestMachine machine_;
    FarPtr at_ = GetParam().start(emulated::window_segment());

    // The byte `lead` bytes before the start, by an address whose offset wraps where the
    // start's does, when it wraps within the bytes searched from there.
    FarPtr before_start(uint16_t lead) const {
        if (at_.offset >= lead) return make_far(at_.segment, static_cast<uint16_t>(at_.offset - lead));
        const uint32_t linear = at_.linear() - lead;
        return make_far(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF));
    }

    void expect_bytes(const uint8_t* pattern) {
        for (uint16_t i = 0; i < SIZE; ++i) {
            EXPECT_EQ(emulated::read8(at_.advanced(i).linear()), pattern[i]) << "byte " << i;
        }
    }
};

TEST_P(MemoryEdges, CopiesLandAsBytesDo) {
    uint8_t pattern[SIZE];
    for (uint8_t i = 0; i < SIZE; ++i) pattern[i] = static_cast<uint8_t>(0x40 + i + at_.offset);
    emulated::copy_in(at_, pattern, SIZE);
    expect_bytes(pattern);
    uint8_t back[SIZE] = {};
    emulated::copy_out(back, at_, SIZE);
    EXPECT_EQ(std::memcmp(back, pattern, SIZE), 0);
}

TEST_P(MemoryEdges, SearchesFindBytesPastTheEdge) {
    for (uint16_t i = 0; i < SIZE + 1; ++i) platform::far_write8(at_.advanced(i), 0x11);
    platform::far_write8(at_.advanced(10), 0x22);
    platform::far_write8(at_.advanced(11), 0x22);
    EXPECT_EQ(platform::far_find(at_, 0x22, SIZE), 10);
    EXPECT_EQ(platform::far_find(at_, 0x33, SIZE), SIZE);
    EXPECT_EQ(platform::far_find_pair(at_, 0x22, SIZE), 10);
    EXPECT_EQ(platform::far_find_pair(at_, 0x11, 0), 0);
}

// The pair search takes 64 bytes at a time while they lie in one run, a match on a block's
// last byte carried into the next block, and the rest byte by byte. From a run of 8 to 128
// bytes before the edge, a pair at every place (the last one's second byte the byte after
// those searched), each after a lone match two bytes before it, is found where it is, and
// lone matches at every other byte make no pair.
TEST_P(MemoryEdges, PairSearchesFindEveryPlace) {
    for (const uint16_t lead : {0, 47, 55, 56, 57, 63, 64, 111, 120}) {
        const FarPtr from = before_start(lead);
        const auto count = static_cast<uint16_t>(lead + SIZE);
        for (uint16_t pair = 0; pair <= count; ++pair) {
            for (uint16_t i = 0; i <= count + 1; ++i) platform::far_write8(from.advanced(i), 0x11);
            if (pair >= 2) platform::far_write8(from.advanced(static_cast<uint16_t>(pair - 2)), 0x22);
            platform::far_write8(from.advanced(pair), 0x22);
            platform::far_write8(from.advanced(static_cast<uint16_t>(pair + 1)), 0x22);
            EXPECT_EQ(platform::far_find_pair(from, 0x22, count), pair) << "lead " << lead << ", the pair at " << pair;
        }
        for (const uint16_t parity : {0, 1}) {
            for (uint16_t i = 0; i <= count + 1; ++i) {
                platform::far_write8(from.advanced(i), i % 2 == parity ? 0x22 : 0x11);
            }
            EXPECT_EQ(platform::far_find_pair(from, 0x22, count), count) << "lead " << lead << ", every other byte";
        }
    }
}

// A file opened for reading alone is read from its mapping; a write takes the bytes from
// the segment as they are.
TEST_P(MemoryEdges, FileTransfersLandAsBytesDo) {
    const std::string bytes = "0123456789ABCDEF";
    FILE* file = std::fopen(machine_.host_path("EDGE.BIN").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(bytes.c_str(), file);
    std::fclose(file);
    const Reply opened = dos_open("EDGE.BIN", 0);
    ASSERT_FALSE(opened.carry);
    const Reply read = dos({.ax = 0x3F00, .bx = opened.ax(), .cx = SIZE, .dx = at_.offset, .ds = at_.segment});
    EXPECT_EQ(read.ax(), SIZE);
    expect_bytes(reinterpret_cast<const uint8_t*>(bytes.data()));
    dos_close(opened.ax());

    const Reply created = dos_create("COPY.BIN");
    ASSERT_FALSE(created.carry);
    const Reply written = dos({.ax = 0x4000, .bx = created.ax(), .cx = SIZE, .dx = at_.offset, .ds = at_.segment});
    EXPECT_EQ(written.ax(), SIZE);
    dos_close(created.ax());
    std::string copied(SIZE, '\0');
    file = std::fopen(machine_.host_path("COPY.BIN").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(copied.data(), 1, SIZE, file), SIZE);
    std::fclose(file);
    EXPECT_EQ(copied, bytes);
}

// A file opened for reading and writing is read by the host, not from a mapping: into a
// buffer in more than one run the bytes go by way of a copy, each where DOS puts it, and a
// short read leaves the bytes past those read as they were.
TEST_P(MemoryEdges, HostReadsLandAsBytesDo) {
    const std::string bytes = "0123456789AB";
    FILE* file = std::fopen(machine_.host_path("EDGE.BIN").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(bytes.c_str(), file);
    std::fclose(file);
    uint8_t expected[SIZE];
    std::memset(expected, 0xEE, SIZE);
    std::memcpy(expected, bytes.data(), bytes.size());
    for (uint16_t i = 0; i < SIZE; ++i) platform::far_write8(at_.advanced(i), 0xEE);
    const Reply opened = dos_open("EDGE.BIN", 2);
    ASSERT_FALSE(opened.carry);
    const Reply read = dos({.ax = 0x3F00, .bx = opened.ax(), .cx = SIZE, .dx = at_.offset, .ds = at_.segment});
    EXPECT_FALSE(read.carry);
    EXPECT_EQ(read.ax(), bytes.size());
    expect_bytes(expected);
    dos_close(opened.ax());
}

INSTANTIATE_TEST_SUITE_P(Memory, MemoryEdges, testing::ValuesIn(edge_cases), RowName{});

// Clearing bytes in host pages of any size (a power of two): the host's own, and larger
// ones, as a host with pages of 16 or 64 KiB has (where the host's own are larger still, a
// row takes those: it cannot drop less than one). The pages wholly inside are dropped, the
// bytes of the pages at either edge written; nothing outside changes.
struct ClearCase {
    const char* name;
    uint32_t page;  // 0: the host's
    uint32_t offset;
    uint32_t size;
};

constexpr uint32_t KIB = 1024;

constexpr ClearCase clear_cases[] = {
    {"the host's pages, from within one to within another", 0, 4 * KIB - 10, 3 * 4 * KIB + 20},
    {"whole pages of 16 KiB", 16 * KIB, 16 * KIB, 32 * KIB},
    {"64 KiB pages, one whole and both edges", 64 * KIB, 64 * KIB - 5, 64 * KIB + 10},
    {"64 KiB pages, inside one: no page whole", 64 * KIB, 64 * KIB + 100, 60 * KIB},
    {"64 KiB pages, two whole ending on one", 64 * KIB, 3 * KIB, 189 * KIB},
    {"nothing", 64 * KIB, 70 * KIB, 0},
};

class ClearedBytes : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearedBytes, AreZeroAndNothingElseChanges) {
    const ClearCase& c = GetParam();
    const auto host_page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
    const uint32_t page = c.page > host_page ? c.page : host_page;
    constexpr size_t AREA = 320 * KIB;  // room for 64 KiB pages on both sides of every row
    void* mapped = mmap(nullptr, AREA + 64 * KIB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* area = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mapped) + 64 * KIB - 1) & ~uintptr_t{64 * KIB - 1});
    std::memset(area, 0xA5, AREA);
    emulated::clear_bytes(area + 64 * KIB + c.offset, c.size, page);
    const uint32_t from = 64 * KIB + c.offset;
    for (uint32_t i = 0; i < AREA; ++i) {
        const bool inside = i >= from && i < from + c.size;
        ASSERT_EQ(area[i], inside ? 0 : 0xA5) << "byte " << i - from << " from the start";
    }
    munmap(mapped, AREA + 64 * KIB);
}

INSTANTIATE_TEST_SUITE_P(Memory, ClearedBytes, testing::ValuesIn(clear_cases), RowName{});

TEST(MemoryWindow, IsTheDataSegment) {
    TestMachine machine;
    platform::far_write8(make_far(emulated::window_segment(), 0x0123), 0x77);
    EXPECT_EQ(static_cast<uint8_t>(emulated::window_base()[0x123]), 0x77);
}

// ---- Vectors ---------------------------------------------------------------------------

FarPtr previous_dos{};

// A resident program's hook: answers 30h itself, hands every other call to the old handler.
void version_hook(emulated::Cpu& cpu, void*) {
    if (cpu.ah() == 0x30) {
        cpu.regs.ax = 0x0A07;
        return;
    }
    emulated::run_handler(previous_dos, cpu);
}

TEST(Vectors, HookChainsToThePreviousHandler) {
    TestMachine machine;
    const Reply old = dos({.ax = 0x3521});
    previous_dos = make_far(old.regs.es, old.regs.bx);
    const FarPtr hook = emulated::install_routine(version_hook, nullptr);
    raise(0x21, {.ax = 0x2521, .dx = hook.offset, .ds = hook.segment});
    EXPECT_EQ(dos({.ax = 0x3000}).ax(), 0x0A07) << "the hook answers";
    EXPECT_EQ(dos({.ax = 0x6200}).regs.bx, emulated::current_process().psp) << "the old handler answers through it";
    const Reply now = dos({.ax = 0x3521});
    EXPECT_EQ((make_far(now.regs.es, now.regs.bx)), hook);
    emulated::set_vector(0x21, previous_dos);
    EXPECT_EQ(dos({.ax = 0x3000}).ax(), 0x0005);
}

// The library's writes raise DOS through the register block, whose raise runs DOS's write
// itself when the vector leads to DOS; a program's hook of INT 21h still sees each write,
// and answers it or hands it on.
struct HookedWriteCase {
    const char* name;
    bool hooked;
    bool answers;
    const char* reaches_the_host;
};

constexpr HookedWriteCase hooked_write_cases[] = {
    {"DOS as booted", false, false, "bytes"},
    {"a hook that hands it on", true, false, "bytes"},
    {"a hook that answers", true, true, ""},
};

class HookedWrite : public testing::TestWithParam<HookedWriteCase> {};

uint32_t writes_hooked = 0;

void write_hook(emulated::Cpu& cpu, void* answers) {
    if (cpu.ah() != 0x40) return emulated::run_handler(previous_dos, cpu);
    ++writes_hooked;
    if (answers == nullptr) return emulated::run_handler(previous_dos, cpu);
    cpu.regs.ax = cpu.regs.cx;
    cpu.succeed();
}

TEST_P(HookedWrite, GoesWhereTheVectorPoints) {
    const HookedWriteCase& c = GetParam();
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    emulated::MachineConfig config;
    config.standard_fds[1] = ends[1];
    TestMachine machine(config);
    previous_dos = emulated::get_vector(0x21);
    writes_hooked = 0;
    static bool answer = true;
    if (c.hooked) emulated::set_vector(0x21, emulated::install_routine(write_hook, c.answers ? &answer : nullptr));
    Near text("bytes");
    EXPECT_EQ(dos_write(1, text.data(), 5), 5);
    EXPECT_EQ(writes_hooked, c.hooked ? 1u : 0u);
    char got[8] = {};
    const ssize_t n = read(ends[0], got, sizeof got);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), c.reaches_the_host);
    emulated::set_vector(0x21, previous_dos);
    close(ends[0]);
    close(ends[1]);
}

INSTANTIATE_TEST_SUITE_P(Vectors, HookedWrite, testing::ValuesIn(hooked_write_cases), RowName{});

// Every raise of INT 21h reaches its service through DOS's one table, the register block's
// quick write among them: a service hooked in the table sees each call, raised through the
// block or as a program's interrupt.
struct TableHookCase {
    const char* name;
    uint16_t ax;
};

constexpr TableHookCase table_hook_cases[] = {
    {"write (40h), the quick way's", 0x4000},
    {"read (3Fh)", 0x3F00},
    {"version (30h)", 0x3000},
};

class TableHook : public testing::TestWithParam<TableHookCase> {};

uint32_t services_hooked = 0;
emulated::dos::Service service_before = nullptr;

void counting_service(emulated::Cpu& cpu) {
    ++services_hooked;
    service_before(cpu);
}

TEST_P(TableHook, SeesEveryRaise) {
    TestMachine machine;
    const Reply created = dos_create("HOOKED.TXT");
    ASSERT_FALSE(created.carry);
    services_hooked = 0;
    service_before = emulated::dos::hook_service(static_cast<uint8_t>(GetParam().ax >> 8), counting_service);
    Near bytes("abc");
    const platform::Registers in{.ax = GetParam().ax, .bx = created.ax(), .cx = 3, .dx = bytes.offset(),
                                 .ds = platform::data_segment()};
    EXPECT_FALSE(raise_through_block(0x21, in).carry);
    EXPECT_EQ(services_hooked, 1u) << "through the register block";
    Reply by_interrupt{};
    uint16_t flags = 0;
    platform::raise_interrupt(0x21, in, by_interrupt.regs, flags);
    EXPECT_EQ(flags & platform::CARRY_FLAG, 0);
    EXPECT_EQ(services_hooked, 2u) << "as a program's interrupt";
}

INSTANTIATE_TEST_SUITE_P(Vectors, TableHook, testing::ValuesIn(table_hook_cases), RowName{});

// Boot points every vector at one handler that changes nothing, but those it hooks for DOS
// and the clock.
TEST(Vectors, BootPointsEveryOtherVectorAtOneHandler) {
    TestMachine machine;
    const FarPtr first = emulated::get_vector(0);
    for (uint16_t number = 1; number < 256; ++number) {
        if (number == 0x1A || number == 0x21) continue;
        EXPECT_EQ(emulated::get_vector(static_cast<uint8_t>(number)), first) << "vector " << number;
    }
}

struct IretCase {
    const char* name;
    FarPtr handler;
};

// The BIOS's IRET byte; plain memory; a marker naming no routine.
constexpr IretCase iret_cases[] = {
    {"the BIOS IRET", make_far(0xF000, 0xFF53)},
    {"plain memory", make_far(0x4000, 0x0000)},
    {"a marker with no routine", make_far(0x4100, 0x0000)},
};

class IretTest : public testing::TestWithParam<IretCase> {};

TEST_P(IretTest, ChangesNothing) {
    TestMachine machine;
    const FarPtr handler = GetParam().handler;
    const uint8_t bogus_marker[] = {0xFE, 0x38, 0xFF, 0xFF};
    emulated::copy_in(make_far(0x4100, 0x0000), bogus_marker, sizeof bogus_marker);
    emulated::set_vector(0x66, handler);
    const platform::Registers in{
        .ax = 0x1111, .bx = 0x2222, .cx = 0x3333, .dx = 0x4444, .si = 0x5555, .di = 0x6666, .ds = 0x7777, .es = 0x8888};
    const uint16_t flags_before = emulated::current_flags();
    platform::Registers out{};
    uint16_t flags = 0;
    platform::raise_interrupt(0x66, in, out, flags);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    EXPECT_EQ(flags, flags_before);
}

INSTANTIATE_TEST_SUITE_P(Vectors, IretTest, testing::ValuesIn(iret_cases), RowName{});

// ---- Flags across raises ---------------------------------------------------------------

constexpr uint16_t CF = 0x0001, PF = 0x0004, AF = 0x0010, ZF = 0x0040, SF = 0x0080, OF = 0x0800;
constexpr uint16_t TF = 0x0100, IF = 0x0200, DF = 0x0400;
constexpr uint16_t BIT_1 = 0x0002;  // always set in the processor's flags
constexpr uint8_t FREE_VECTOR = 0x66;

// A DOS program's interrupt, and the register block through which every library service raises.
enum class Way { interrupt, block };
constexpr Way both_ways[] = {Way::interrupt, Way::block};

// Raises `vector` the given way; the flags the raising program gets back.
uint16_t raise_for_flags(Way way, uint8_t vector) {
    if (way == Way::block) {
        raise_through_block(vector, {});
        return sys_regs.flags_out;
    }
    platform::Registers out{};
    uint16_t flags = 0;
    platform::raise_interrupt(vector, {}, out, flags);
    return flags;
}

// A resident handler answers with its own flags: the arithmetic ones reach the raising
// program, which keeps its trap, interrupt and direction flags, as the IRET frame does.
struct ResidentFlagsCase {
    const char* name;
    uint16_t program;  // the raising program's flags
    uint16_t answer;   // the flags the handler answers with
    uint16_t after;
};

constexpr ResidentFlagsCase resident_flags_cases[] = {
    {"every arithmetic flag set", IF | DF | TF | BIT_1, CF | PF | AF | ZF | SF | OF | BIT_1,
     CF | PF | AF | ZF | SF | OF | IF | DF | TF | BIT_1},
    {"every arithmetic flag cleared", CF | PF | AF | ZF | SF | OF | BIT_1, IF | DF | TF | BIT_1, BIT_1},
    {"carry and zero alone", IF | BIT_1, CF | ZF | BIT_1, CF | ZF | IF | BIT_1},
    {"sign and overflow over parity and auxiliary", PF | AF | DF | BIT_1, SF | OF | TF | BIT_1,
     SF | OF | DF | BIT_1},
};

class ResidentFlags : public testing::TestWithParam<ResidentFlagsCase> {};

uint16_t answer_flags = 0;

bool answer_with_flags(platform::Interrupt& raised) {
    raised.flags = answer_flags;
    return true;
}

TEST_P(ResidentFlags, ReachTheRaisingProgram) {
    const ResidentFlagsCase& c = GetParam();
    TestMachine machine;
    emulated::set_vector(FREE_VECTOR, platform::resident_entry(answer_with_flags, emulated::get_vector(FREE_VECTOR)));
    answer_flags = c.answer;
    for (const Way way : both_ways) {
        SCOPED_TRACE(way == Way::block ? "through the register block" : "as a DOS program's interrupt");
        emulated::set_current_flags(c.program);
        EXPECT_EQ(raise_for_flags(way, FREE_VECTOR), c.after);
        EXPECT_EQ(emulated::current_flags(), c.after) << "the processor's flags after the raise";
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, ResidentFlags, testing::ValuesIn(resident_flags_cases), RowName{});

// A far call's routine returns with the flags it leaves, as from its IRET; the next raise
// starts from them, whichever way it is raised.
struct FarCallFlagsCase {
    const char* name;
    uint16_t (*call)();
    uint16_t left;  // the flags the routine leaves
};

constexpr FarCallFlagsCase far_call_flags_cases[] = {
    {"call_far_routine", call_far_routine, CF | ZF | SF | OF | IF | BIT_1},
    {"test_far_routine, interrupt and direction flags cleared too", test_far_routine, PF | AF | BIT_1},
};

class FarCallFlags : public testing::TestWithParam<FarCallFlagsCase> {};

uint16_t routine_flags = 0;
uint16_t flags_seen = 0;

void leave_flags(emulated::Cpu& cpu, void*) { cpu.flags = routine_flags; }
void see_flags(emulated::Cpu& cpu, void*) { flags_seen = cpu.flags; }

TEST_P(FarCallFlags, AreWhereTheNextRaiseStarts) {
    const FarCallFlagsCase& c = GetParam();
    TestMachine machine;
    routine_flags = c.left;
    sys_regs.far_routine = emulated::install_routine(leave_flags, nullptr);
    emulated::set_vector(FREE_VECTOR, emulated::install_routine(see_flags, nullptr));
    for (const Way way : both_ways) {
        SCOPED_TRACE(way == Way::block ? "through the register block" : "as a DOS program's interrupt");
        emulated::set_current_flags(IF | DF | BIT_1);
        flags_seen = 0;
        c.call();
        EXPECT_EQ(raise_for_flags(way, FREE_VECTOR), c.left);
        EXPECT_EQ(flags_seen, c.left) << "the flags the handler was raised with";
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, FarCallFlags, testing::ValuesIn(far_call_flags_cases), RowName{});

// ---- The data segment ------------------------------------------------------------------

TEST(DataSegmentDeathTest, NearOffsetOfAHostPointerDies) {
    TestMachine machine;
    int host_local = 0;
    EXPECT_DEATH(platform::near_offset(&host_local), "not in the data segment");
}

TEST(DataSegment, NearBuffersLiveOnTheEmulatedStack) {
    TestMachine machine;
    {
        platform::NearBuffer<16> outer;
        platform::NearBuffer<100> inner;
        const uint16_t outer_at = platform::near_offset(outer.data());
        const uint16_t inner_at = platform::near_offset(inner.data());
        EXPECT_EQ(outer_at, 0x1470 - 16);
        EXPECT_EQ(inner_at, outer_at - 100);
        EXPECT_GE(inner_at, 0x0C70);
    }
    EXPECT_EQ(emulated::stack_pointer(), 0x1470);
    platform::NearBuffer<0x800> whole;
    EXPECT_EQ(platform::near_offset(whole.data()), 0x0C70);
    EXPECT_DEATH(platform::NearBuffer<2> more, "stack overflow");
}

// ---- The loader ------------------------------------------------------------------------

// What a program saw of its PSP and environment, gathered by its main.
struct Seen {
    std::string tail;  // the tail's bytes up to and with the CR
    uint8_t tail_length;
    std::vector<uint8_t> environment;
    uint16_t psp;
    uint16_t code;
    uint16_t image_block;
    uint8_t image_mcb_kind;   // the image block's control block, while the program runs
    uint16_t image_owner;
    uint16_t psp_block_size;
};
Seen seen;

uint8_t at(uint16_t segment, uint16_t offset) { return platform::far_read8(make_far(segment, offset)); }

int16_t record_process(int16_t, char**) {
    seen = {};
    seen.psp = psp_segment;
    seen.tail_length = at(psp_segment, 0x80);
    for (uint16_t i = 0x81; i < 0x100; ++i) {
        seen.tail += static_cast<char>(at(psp_segment, i));
        if (at(psp_segment, i) == '\r') break;
    }
    const uint16_t environment = platform::far_read16(make_far(psp_segment, 0x2C));
    for (uint16_t i = 0; environment != 0 && i < 256; ++i) seen.environment.push_back(at(environment, i));
    seen.code = platform::code_segment();
    seen.image_block = image_block_segment;
    if (seen.image_block != 0) {
        const uint32_t image_mcb = (static_cast<uint32_t>(seen.image_block) - 1) << 4;
        seen.image_mcb_kind = emulated::read8(image_mcb);
        seen.image_owner = emulated::read16(image_mcb + 1);
    }
    seen.psp_block_size = emulated::read16(((static_cast<uint32_t>(psp_segment) - 1) << 4) + 3);
    return 0;
}

class LoaderTest : public testing::Test {
protected:
    static emulated::ExitRecord run(std::vector<const char*> argv, emulated::MachineConfig config = {}) {
        if (config.program_path == nullptr) config.program_path = "C:\\USR\\LOCAL\\BIN\\RIGERR";
        emulated::boot(config);
        sys_regs = {};
        error_number = 0;
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        return emulated::run_program(argc, argv.data());
    }
    LoaderTest() { set_program(record_process); }
    ~LoaderTest() override { set_program(nullptr); }
};

TEST_F(LoaderTest, CommandTailIsASpaceThenTheWordsJoined) {
    run({"rigerr", "3", "34"});
    EXPECT_EQ(seen.tail_length, 5);
    EXPECT_EQ(seen.tail, " 3 34\r");
}

TEST_F(LoaderTest, CommandTailStopsAt126Bytes) {
    const std::string word(50, 'w');
    run({"rigerr", word.c_str(), word.c_str(), word.c_str()});
    EXPECT_EQ(seen.tail_length, 126);
    EXPECT_EQ(seen.tail, (" " + word + " " + word + " " + word).substr(0, 126) + "\r");
}

TEST_F(LoaderTest, EnvironmentEndsWithACountAndTheProgramPath) {
    const char* const environment[] = {"PATH=C:\\DOS", "TEMP=C:\\TMP", nullptr};
    emulated::MachineConfig config;
    config.environment = environment;
    run({"rigerr"}, config);
    using namespace std::string_literals;
    const std::string expected = "PATH=C:\\DOS\0TEMP=C:\\TMP\0\0\x01\0C:\\USR\\LOCAL\\BIN\\RIGERR\0"s;
    ASSERT_GE(seen.environment.size(), expected.size());
    EXPECT_EQ(std::string(seen.environment.begin(), seen.environment.begin() + expected.size()), expected);
}

TEST_F(LoaderTest, ImagePlacedElsewhereGetsItsOwnBlock) {
    emulated::MachineConfig config;
    config.image_gap = 0x40;
    run({"rigerr"}, config);
    EXPECT_EQ(seen.code, seen.psp + 0x10 + 0x40);
    EXPECT_EQ(seen.image_block, seen.code);
    EXPECT_TRUE(seen.image_mcb_kind == 'M' || seen.image_mcb_kind == 'Z');
    EXPECT_EQ(seen.image_owner, seen.psp) << "the process owns it";
    EXPECT_EQ(seen.psp_block_size, 0x10) << "the PSP's block holds the PSP alone";
}

TEST_F(LoaderTest, ExitStatusIsTheLowByte) {
    set_program([](int16_t, char**) -> int16_t { exit_process(300); });
    const emulated::ExitRecord exit = run({"rigerr"});
    EXPECT_EQ(exit.status, 44);
    EXPECT_FALSE(exit.resident);
}

// A resident program keeps its block and its hook for the next program run in the PC.
uint16_t resident_psp = 0;

TEST_F(LoaderTest, ResidentProgramStaysForTheNext) {
    set_program([](int16_t, char**) -> int16_t {
        resident_psp = psp_segment;
        const FarPtr hook = emulated::install_routine([](emulated::Cpu& cpu, void*) { cpu.regs.ax = 0x7272; }, nullptr);
        raise(0x21, {.ax = 0x2561, .dx = hook.offset, .ds = hook.segment});
        stay_resident(3);
    });
    const emulated::ExitRecord resident = run({"tsr"});
    EXPECT_TRUE(resident.resident);
    EXPECT_EQ(resident.status, 3);
    EXPECT_EQ(dos({.ax = 0x4D00}).ax(), 0x0303) << "4Dh: stayed resident, status 3";

    set_program([](int16_t, char**) -> int16_t {
        const uint16_t answer = raise(0x61, {}).ax();
        exit_process(answer == 0x7272 && psp_segment != resident_psp ? 0 : 1);
    });
    const char* const argv[] = {"next", nullptr};
    EXPECT_EQ(emulated::run_program(1, argv).status, 0) << "the hook answered the next program";
    const uint32_t mcb = (static_cast<uint32_t>(resident_psp) - 1) << 4;
    EXPECT_EQ(emulated::read16(mcb + 1), resident_psp) << "its block is still its own";
    EXPECT_EQ(emulated::read16(mcb + 3), resident.kept_paragraphs);
}

// A second machine booted in the same process has run no program yet: nothing ended in it.
TEST_F(LoaderTest, ASecondBootLeavesNoExitRecordOfTheFirst) {
    set_program([](int16_t, char**) -> int16_t { stay_resident(9); });
    ASSERT_TRUE(run({"tsr"}).resident);
    TestMachine second;
    const emulated::ExitRecord exit = emulated::last_exit();
    EXPECT_EQ(exit.status, 0);
    EXPECT_FALSE(exit.resident);
    EXPECT_EQ(exit.kept_paragraphs, 0);
    EXPECT_EQ(dos({.ax = 0x4D00}).ax(), 0x0000) << "4Dh: no status, normal termination";
}

// ---- The BIOS clock --------------------------------------------------------------------

uint32_t clock_day = 0;

emulated::ClockReading clock_of_the_day() { return {clock_day, 0x1234}; }

uint8_t midnight_flag() { return static_cast<uint8_t>(raise(0x1A, {.ax = 0x0000}).ax()); }

// 00h tells once that midnight has passed since the machine's last read; a second machine
// booted in the same process starts from its own clock, whatever day the first last read.
TEST(BiosClock, MidnightFlagIsTheMachinesOwn) {
    emulated::MachineConfig config;
    config.clock = clock_of_the_day;
    clock_day = 10;
    {
        TestMachine first(config);
        EXPECT_EQ(midnight_flag(), 0) << "the first read";
        clock_day = 11;
        EXPECT_EQ(midnight_flag(), 1) << "midnight passed";
        EXPECT_EQ(midnight_flag(), 0) << "told once";
    }
    clock_day = 40;
    TestMachine second(config);
    EXPECT_EQ(midnight_flag(), 0) << "the second machine's first read";
    EXPECT_EQ(raise(0x1A, {.ax = 0x0000}).regs.dx, 0x1234) << "its ticks";
}

// ---- The memory arena ------------------------------------------------------------------

TEST(Arena, AllocateFreeResize) {
    TestMachine machine;
    make_room_for_a_child();
    const Reply all = dos({.ax = 0x4800, .bx = 0xFFFF});
    EXPECT_TRUE(all.carry);
    EXPECT_EQ(all.ax(), 8);
    const uint16_t largest = all.regs.bx;
    EXPECT_GT(largest, 0x1000);
    const Reply taken = dos({.ax = 0x4800, .bx = largest});
    ASSERT_FALSE(taken.carry) << "the largest block told can be had";
    const Reply none_left = dos({.ax = 0x4800, .bx = 1});
    EXPECT_TRUE(none_left.carry);
    EXPECT_EQ(none_left.regs.bx, 0);
    const uint16_t block = taken.ax();
    EXPECT_FALSE(raise(0x21, {.ax = 0x4A00, .bx = 0x100, .es = block}).carry) << "shrink";
    const Reply grow = raise(0x21, {.ax = 0x4A00, .bx = 0xFFFF, .es = block});
    EXPECT_TRUE(grow.carry);
    EXPECT_EQ(grow.ax(), 8);
    EXPECT_EQ(grow.regs.bx, largest) << "as far as the free block behind reaches";
    EXPECT_FALSE(raise(0x21, {.ax = 0x4900, .es = block}).carry);
    EXPECT_EQ(dos({.ax = 0x4800, .bx = 0xFFFF}).regs.bx, largest) << "freed blocks join again";
    const Reply bogus = raise(0x21, {.ax = 0x4900, .es = 0x1234});
    EXPECT_TRUE(bogus.carry);
    EXPECT_EQ(bogus.ax(), 9);
}

// A control block that is neither 'M' nor 'Z' breaks the chain: DOS answers 7 (memory
// control blocks destroyed), not 8, whatever is asked.
TEST(Arena, DestroyedChainIsCode7) {
    TestMachine machine;
    make_room_for_a_child();
    const uint16_t block = dos({.ax = 0x4800, .bx = 0x10}).ax();
    const uint32_t next_mcb = static_cast<uint32_t>(block + 0x10) << 4;
    ASSERT_EQ(emulated::read8(next_mcb), 'Z') << "the free rest behind the block";
    emulated::write8(next_mcb, 'X');
    for (const uint16_t paragraphs : {uint16_t{1}, uint16_t{0x100}, uint16_t{0xFFFF}}) {
        const Reply reply = dos({.ax = 0x4800, .bx = paragraphs});
        EXPECT_TRUE(reply.carry) << paragraphs;
        EXPECT_EQ(reply.ax(), 7) << paragraphs;
    }
}

}  // namespace
}  // namespace rig::test
