/*
 * Lets native functions stand behind far addresses, so that interrupt vectors can point at them
 * like handlers in memory. Installing one records it in a table and writes a four-byte marker
 * holding its number into emulated memory; running an address reads the marker back and calls the
 * table's entry. The flags and registers kept here carry processor state from one raise to the
 * next.
 */
#include "platform/emulated/vectors.h"

#include "platform/emulated/pc_memory.h"

namespace rig::emulated {

namespace {

constexpr uint16_t ROM_SEGMENT = 0xF000;
constexpr uint16_t FIRST_MARKER = 0x1000;
constexpr uint8_t MARKER_0 = 0xFE;
constexpr uint8_t MARKER_1 = 0x38;
constexpr uint16_t MAX_ROUTINES = 256;
constexpr uint16_t INTERRUPT_ENABLE = 0x0200;

struct Routine {
    NativeRoutine routine;
    // Handed back unchanged on each run; nothing here frees it, so it must outlive the entry.
    void* context;
};

Routine routines[MAX_ROUTINES];
uint16_t routine_count = 0;
constexpr uint16_t FLAGS_AT_BOOT = INTERRUPT_ENABLE | 0x0002;
uint16_t flags_now = FLAGS_AT_BOOT;
platform::Registers registers_now{};

}  // namespace

FarPtr install_routine(NativeRoutine routine, void* context) {
    if (routine_count == MAX_ROUTINES) fatal("too many native routines");
    const uint16_t number = routine_count++;
    routines[number] = {routine, context};
    // Markers lie four bytes apart: number 3 goes to F000:100C, and the last, 255, to F000:13FC.
    const FarPtr at = make_far(ROM_SEGMENT, static_cast<uint16_t>(FIRST_MARKER + number * 4));
    write8(at.linear(), MARKER_0);
    write8(at.linear() + 1, MARKER_1);
    write16(at.linear() + 2, number);
    return at;
}

void reset_processor() {
    // The markers stay in memory; run_handler ignores them by this count until their numbers are
    // given out again.
    routine_count = 0;
    flags_now = FLAGS_AT_BOOT;
    registers_now = {};
}

namespace {

uint16_t word_at(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

// Read on every raise, straight from plain memory, where the vector table always lies.
FarPtr get_vector(uint8_t number) {
    // Offset word first, then segment: vector 21h is read from bytes 84h to 87h.
    const uint8_t* slot = memory_layout::memory + number * 4u;
    return make_far(word_at(slot + 2), word_at(slot));
}

void set_vector(uint8_t number, FarPtr handler) {
    uint8_t* slot = memory_layout::memory + number * 4u;
    slot[0] = static_cast<uint8_t>(handler.offset);
    slot[1] = static_cast<uint8_t>(handler.offset >> 8);
    slot[2] = static_cast<uint8_t>(handler.segment);
    slot[3] = static_cast<uint8_t>(handler.segment >> 8);
}

void run_handler(FarPtr address, Cpu& cpu) {
    uint8_t split[4];
    const uint8_t* marker = contiguous(address, sizeof split);
    if (marker == nullptr) {
        copy_out(split, address, sizeof split);
        marker = split;
    }
    // An address without a marker does nothing and leaves the registers and flags as they were.
    if (marker[0] != MARKER_0 || marker[1] != MARKER_1) return;
    const uint16_t number = word_at(marker + 2);
    if (number >= routine_count) return;
    routines[number].routine(cpu, routines[number].context);
}

uint16_t current_flags() { return flags_now; }
void set_current_flags(uint16_t flags) { flags_now = flags; }
// A reference to the live state: a later set_current_registers changes what its holder sees.
const platform::Registers& current_registers() { return registers_now; }
void set_current_registers(const platform::Registers& registers) { registers_now = registers; }

}  // namespace rig::emulated
