// The tick clock and delay, on both legs: the conversions and each way of waiting seen by
// handlers of our own hooked on the vectors delay raises (the task manager's, the minor-127
// host's, a BIOS clock that runs on the reads it is asked for), so the waits are exact and
// take no real time; TASKMGR's own wait runs under that clock too.
#include "cases/case.h"
#include "rig/dos/register_block.h"
#include "rig/host/probe.h"
#include "rig/host/ticks.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"
#include "taskmgr/task_manager.h"

namespace rig::test {

namespace {

constexpr uint8_t BIOS_CLOCK = 0x1A;
constexpr uint8_t MULTIPLEX = 0x2F;
constexpr uint8_t HOST_SERVICES = 0xFF;

void set_vector(uint8_t vector, FarPtr handler) {
    sys_regs.ax_in = static_cast<uint16_t>(0x2500 | vector);
    sys_regs.ds_in = handler.segment;
    sys_regs.dx_in = handler.offset;
    call_interrupt(0x21);
    sys_regs.ds_in = platform::data_segment();
}

// A handler of ours on a vector for as long as the object lives, through DOS 25h and 35h.
class Hooked {
public:
    Hooked(uint8_t vector, platform::ResidentHandler handler) : vector_(vector) {
        sys_regs.ax_in = static_cast<uint16_t>(0x3500 | vector);
        call_interrupt(0x21);
        previous_ = make_far(sys_regs.es_out, sys_regs.bx_out);
        set_vector(vector_, platform::resident_entry(handler, previous_));
    }
    ~Hooked() { set_vector(vector_, previous_); }
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;

    FarPtr previous() const { return previous_; }

private:
    uint8_t vector_;
    FarPtr previous_;
};

// What the last wait request carried.
struct Seen {
    uint16_t raises;
    platform::Registers regs;
};
Seen seen;

constexpr uint8_t TEST_ID = 0x9A;

bool task_manager_wait(platform::Interrupt& raised) {
    if ((raised.regs.ax >> 8) != TEST_ID) return false;
    ++seen.raises;
    seen.regs = raised.regs;
    return true;
}

bool host_wait(platform::Interrupt& raised) {
    ++seen.raises;
    seen.regs = raised.regs;
    return true;
}

// A BIOS clock that moves one tick every three reads from `base`, or `ticks_per_read` on
// every read (a clock that runs fast, for the longest waits), and rolls over at midnight;
// or it reads out a script.
struct Reading {
    uint32_t ticks;
    uint8_t midnight;
};
struct FakeClock {
    uint32_t base;
    uint32_t reads;
    uint16_t other_inputs;  // reads whose AX was not 0000h
    const Reading* script;
    uint16_t ticks_per_read = 0;
    // Reads after which a wait is taken for one that never ends; 0: no bound.
    uint32_t limit = 0;
    Check* check = nullptr;
    FarPtr previous = {};  // the clock's vector before ours
};
FakeClock fake;
constexpr uint16_t READS_PER_TICK = 3;

uint32_t fake_count(uint32_t reads) {
    if (fake.ticks_per_read != 0) return fake.base + reads * fake.ticks_per_read;
    return fake.base + reads / READS_PER_TICK;
}

// A wait that has not ended by the bound would hang the run: the case fails, and the
// program ends, with the clock's vector given back.
[[noreturn]] void endless_wait() {
    fake.check->truth(false, "the wait ends");
    set_vector(BIOS_CLOCK, fake.previous);
    exit_process(1);
}

bool fake_clock(platform::Interrupt& raised) {
    if ((raised.regs.ax >> 8) != 0x00) return false;
    if (fake.limit != 0 && fake.reads == fake.limit) endless_wait();
    if (raised.regs.ax != 0x0000) ++fake.other_inputs;
    const uint32_t count = fake_count(fake.reads);
    const bool rolled = fake.reads != 0 && count / TICKS_PER_DAY != fake_count(fake.reads - 1) / TICKS_PER_DAY;
    Reading now{count % TICKS_PER_DAY, static_cast<uint8_t>(rolled ? 1 : 0)};
    if (fake.script != nullptr) now = fake.script[fake.reads];
    ++fake.reads;
    raised.regs.cx = static_cast<uint16_t>(now.ticks >> 16);
    raised.regs.dx = static_cast<uint16_t>(now.ticks);
    raised.regs.ax = now.midnight;
    return true;
}

// ---- Conversions, through the task manager and the minor-127 host ----------------------

struct ConversionCase {
    const char* name;
    int16_t amount;
    int16_t ticks;
};

constexpr ConversionCase conversion_cases[] = {
    {"1 s", 1, 18},
    {"0 s", 0, 0},
    {"2 s", 2, 36},
    {"1000 ms", -1000, 18},
    {"500 ms", -500, 9},
    {"56 ms", -56, 1},
    {"55 ms is no tick", -55, 0},
    {"1820 s, the longest in range", 1820, 32760},
    {"1821 s waits the longest wait", 1821, 32767},
    {"3641 s does not wrap", 3641, 32767},
    {"32767 s", 32767, 32767},
    {"32767 ms", -32767, 589},
    {"-32768 ms has a magnitude", -32768, 589},
};

void run_conversion_case(const ConversionCase& c, Check& check) {
    check.equal(delay_ticks(c.amount), c.ticks, "ticks");
    {
        Hooked hook(MULTIPLEX, task_manager_wait);
        seen = {};
        delay_method = 1;
        task_manager_id = TEST_ID;
        check.equal(delay(c.amount), 0, "delay through the task manager");
        check.equal(seen.raises, 1, "one wait request to the task manager");
        check.equal(seen.regs.ax, 0x9A02, "AX: the task manager's id, function 02h");
        check.equal(seen.regs.dx, static_cast<uint16_t>(c.ticks), "DX: the ticks");
    }
    {
        Hooked hook(HOST_SERVICES, host_wait);
        seen = {};
        delay_method = 2;
        check.equal(delay(c.amount), 0, "delay through the minor-127 host");
        check.equal(seen.raises, 1, "one wait request to the host");
        check.equal(seen.regs.ax, static_cast<uint16_t>(c.ticks), "AX: the ticks");
        check.equal(seen.regs.si, 0x003F, "SI = 003Fh");
    }
    delay_method = 0;
    task_manager_id = 0;
}

// ---- The busy-wait ---------------------------------------------------------------------

struct BusyCase {
    const char* name;
    uint16_t method;
    int16_t amount;
    uint32_t base;
    uint16_t reads;  // 3 x (ticks + 1) + 1: the wait ends at the first difference above
};

constexpr BusyCase busy_cases[] = {
    {"method 0, 1 s", 0, 1, 1000, 58},
    {"method 3", 3, 1, 1000, 58},
    {"method 5", 5, 1, 1000, 58},
    {"method 6", 6, 1, 1000, 58},
    {"method 7", 7, 1, 1000, 58},
    {"method FFFFh", 0xFFFF, 1, 1000, 58},
    {"0 ticks waits for one tick", 0, 0, 1000, 4},
    {"55 ms waits for one tick", 0, -55, 1000, 4},
    {"2 s", 5, 2, 0x12345, 112},
    {"the low word wraps", 0, 1, 0xFFF8, 58},
};

void run_busy_case(const BusyCase& c, Check& check) {
    Hooked hook(BIOS_CLOCK, fake_clock);
    fake = {c.base, 0, 0, nullptr};
    delay_method = c.method;
    check.equal(delay(c.amount), 0, "delay");
    check.equal(fake.reads, c.reads, "clock reads");
    check.equal(fake.other_inputs, 0, "every read with AX = 0000h");
    delay_method = 0;
}

// ---- read_ticks across midnight --------------------------------------------------------

constexpr Reading across_midnight[] = {{1573030, 0}, {5, 1}, {6, 0}, {1573039, 0}, {2, 1}};

void read_ticks_rises_across_midnight(Check& check) {
    Hooked hook(BIOS_CLOCK, fake_clock);
    fake = {0, 0, 0, across_midnight};
    const uint32_t midnights = midnight_ticks;
    const uint32_t before = read_ticks();
    const uint32_t after = read_ticks();
    check.equal(static_cast<int32_t>(after - before), 15, "the ticks that passed over midnight");
    check.equal(static_cast<int32_t>(midnight_ticks - midnights), static_cast<int32_t>(TICKS_PER_DAY), "a day added");
    check.equal(static_cast<int32_t>(read_ticks() - after), 1, "no flag: no day");
    const uint32_t late = read_ticks();
    check.equal(static_cast<int32_t>(read_ticks() - late), 3, "the next midnight");
    check.equal(static_cast<int32_t>(midnight_ticks - midnights), static_cast<int32_t>(2 * TICKS_PER_DAY), "two days");
}

// A busy-wait that begins just before midnight ends by the ticks that passed, not by the
// count since midnight.
constexpr Reading wait_over_midnight[] = {{1573038, 0}, {1573039, 0}, {0, 1}, {1, 0}};

void busy_wait_over_midnight(Check& check) {
    Hooked hook(BIOS_CLOCK, fake_clock);
    fake = {0, 0, 0, wait_over_midnight};
    delay_method = 0;
    busy_wait(2);
    check.equal(fake.reads, 4, "ends at the third tick after the start");
}

// ---- The longest wait, on a clock that runs fast ---------------------------------------

// Seven ticks a read: 32767 ticks are 4681 reads, a reading of its own, so a wait that ends
// one tick early shows.
constexpr uint16_t FAST_TICKS = 7;

struct LongestCase {
    const char* name;
    bool task_manager;  // TASKMGR's function 02h with DX = amount, else delay (amount)
    uint16_t amount;
    uint32_t base;
    uint32_t reads;  // the start, then up to the first difference above the ticks
};

constexpr LongestCase longest_cases[] = {
    {"1820 s, the longest in range", false, 1820, 1000, 4682},
    {"1821 s waits 32767 ticks", false, 1821, 1000, 4683},
    {"32767 s waits 32767 ticks", false, 32767, 1000, 4683},
    {"1821 s over midnight", false, 1821, TICKS_PER_DAY - FAST_TICKS * 1000, 4683},
    {"1821 s while the low word wraps", false, 1821, 0x1C000, 4683},
    {"TASKMGR, DX 32760", true, 32760, 1000, 4682},
    {"TASKMGR, DX 32767", true, 32767, 1000, 4683},
    {"TASKMGR, DX FFFFh waits 32767", true, 0xFFFF, 1000, 4683},
    {"TASKMGR, DX 8000h over midnight", true, 0x8000, TICKS_PER_DAY - FAST_TICKS * 10, 4683},
};

void run_longest_case(const LongestCase& c, Check& check) {
    Hooked hook(BIOS_CLOCK, fake_clock);
    fake = {c.base, 0, 0, nullptr, FAST_TICKS, 2 * c.reads, &check, hook.previous()};
    delay_method = 0;
    if (c.task_manager) {
        tools::task_manager_wait(c.amount);
    } else {
        check.equal(delay(static_cast<int16_t>(c.amount)), 0, "delay");
    }
    check.equal(static_cast<int32_t>(fake.reads), static_cast<int32_t>(c.reads), "clock reads");
}

constexpr Scenario clock_scenarios[] = {
    {"read_ticks across midnight", read_ticks_rises_across_midnight},
    {"a busy-wait over midnight", busy_wait_over_midnight},
};

}  // namespace

extern const Suite delay_conversion_suite = table_suite<conversion_cases, run_conversion_case>("delay conversions");
extern const Suite busy_wait_suite = table_suite<busy_cases, run_busy_case>("busy-wait");
extern const Suite longest_wait_suite = table_suite<longest_cases, run_longest_case>("longest wait");
extern const Suite tick_clock_suite = scenario_suite<clock_scenarios>("tick clock");

}  // namespace rig::test
