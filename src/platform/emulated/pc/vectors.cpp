#include "rig/platform/emulated/pc/vectors.h"

#include <cstring>

#include "rig/platform/emulated/os/mappings.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::emulated {

namespace {

constexpr uint16_t ROM_SEGMENT = 0xF000;
constexpr uint16_t FIRST_MARKER = 0xF000;  // on the ROM's last page, with the BIOS's IRET at FF53h
constexpr uint8_t MARKER_0 = 0xFE;
constexpr uint8_t MARKER_1 = 0x38;
constexpr uint16_t MAX_ROUTINES = 256;
constexpr uint16_t INTERRUPT_ENABLE = 0x0200;

// A resident program's handler, with its data segment and the handler it chains to; it
// runs as a native routine of its own (run_resident) with this as its context.
struct Resident {
    platform::ResidentHandler handler;
    uint16_t data_segment;
    FarPtr previous;
};

constinit Routine routines[MAX_ROUTINES] = {};
uint16_t routine_count = 0;
constinit Resident residents[MAX_ROUTINES] = {};
uint16_t resident_count = 0;
constexpr uint16_t FLAGS_AT_BOOT = INTERRUPT_ENABLE | 0x0002;
uint16_t flags_now = FLAGS_AT_BOOT;
platform::Registers registers_now{};

// On host pages taken when raises are first kept; `keeping` is them while they are kept.
Raise* raises = nullptr;
Raise* keeping = nullptr;
uint32_t raises_seen = 0;

}  // namespace

FarPtr install_routine(NativeRoutine routine, void* context) {
    if (routine_count == MAX_ROUTINES) os::fatal("too many native routines");
    const uint16_t number = routine_count++;
    routines[number] = {routine, context};
    const FarPtr at = make_far(ROM_SEGMENT, static_cast<uint16_t>(FIRST_MARKER + number * 4));
    write8(at.linear(), MARKER_0);
    write8(at.linear() + 1, MARKER_1);
    write16(at.linear() + 2, number);
    return at;
}

namespace {

// The window and the emulated stack pointer moved to the resident program's data segment
// for the call; a raise passed on goes to the previous handler as the raising program's.
void run_resident(Cpu& cpu, void* context) {
    const Resident& resident = *static_cast<const Resident*>(context);
    const uint16_t window_before = window_segment();
    const uint16_t stack_before = stack_pointer();
    if (resident.data_segment != window_before) {
        place_window(resident.data_segment);
        set_stack_pointer(STACK_TOP);
    }
    platform::Interrupt raised{cpu.regs, cpu.flags};
    const bool answered = resident.handler(raised);
    place_window(window_before);
    set_stack_pointer(stack_before);
    if (!answered) return run_handler(resident.previous, cpu);
    cpu.regs = raised.regs;
    cpu.flags = static_cast<uint16_t>((cpu.flags & ~platform::ARITHMETIC_FLAGS) |
                                      (raised.flags & platform::ARITHMETIC_FLAGS));
}

}  // namespace

FarPtr install_resident(platform::ResidentHandler handler, uint16_t data_segment, FarPtr previous) {
    if (resident_count == MAX_ROUTINES) os::fatal("too many native routines");
    Resident& resident = residents[resident_count++];
    resident = {handler, data_segment, previous};
    return install_routine(run_resident, &resident);
}

void reset_processor() {
    routine_count = 0;
    resident_count = 0;
    raises_seen = 0;
    flags_now = FLAGS_AT_BOOT;
    registers_now = {};
}

namespace {

uint16_t word_at(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

// Read on every raise, straight from plain memory, where the vector table always lies.
FarPtr get_vector(uint8_t number) {
    const uint8_t* slot = memory_map::memory + number * 4u;
    return make_far(word_at(slot + 2), word_at(slot));
}

void set_vector(uint8_t number, FarPtr handler) {
    const uint8_t slot[4] = {static_cast<uint8_t>(handler.offset), static_cast<uint8_t>(handler.offset >> 8),
                             static_cast<uint8_t>(handler.segment), static_cast<uint8_t>(handler.segment >> 8)};
    std::memcpy(memory_map::memory + number * 4u, slot, sizeof slot);
}

// Sixty-four bytes to a step: every run boots the PC, and a store for each vector would be
// a fortieth of a short command's instructions. Copies of a fixed size, which the compiler
// makes with the processor's widest moves.
void set_every_vector(FarPtr handler) {
    set_vector(0, handler);
    uint8_t step[64];
    for (uint32_t at = 0; at < sizeof step; at += 4) std::memcpy(step + at, memory_map::memory, 4);
    for (uint32_t at = 0; at < VECTOR_TABLE_END; at += sizeof step) std::memcpy(memory_map::memory + at, step, sizeof step);
}

namespace {

uint32_t marker_of(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24));
}

// The four bytes at `address`, wherever it is.
[[gnu::noinline]] uint32_t marker_anywhere(FarPtr address) {
    uint8_t bytes[4];
    copy_out(bytes, address, sizeof bytes);
    return marker_of(bytes);
}

// The four bytes at `address`. The markers lie in the ROM area, where no data segment is
// ever shown, so there they are read straight from the memory.
uint32_t marker_at(FarPtr address) {
    constexpr uint32_t SIZE = 4;
    const uint32_t linear = address.linear();
    if (linear < ROM_START || linear > MEMORY_SIZE - SIZE || address.offset > SEGMENT_SIZE - SIZE) {
        return marker_anywhere(address);
    }
    return marker_of(memory_map::memory + linear);
}

}  // namespace

const Routine* routine_at(FarPtr address) {
    const uint32_t marker = marker_at(address);
    const auto number = static_cast<uint16_t>(marker >> 16);
    if ((marker & 0xFFFF) != (MARKER_0 | (MARKER_1 << 8)) || number >= routine_count) return nullptr;
    return &routines[number];
}

void run_handler(FarPtr address, Cpu& cpu) {
    if (const Routine* routine = routine_at(address)) routine->run(cpu);
}

uint16_t current_flags() { return flags_now; }
void set_current_flags(uint16_t flags) { flags_now = flags; }
const platform::Registers& current_registers() { return registers_now; }
void set_current_registers(const platform::Registers& registers) { registers_now = registers; }

void note_raise(uint8_t vector, const platform::Registers& in) {
    if (keeping != nullptr && raises_seen < RAISES_KEPT) keeping[raises_seen] = {vector, in};
    ++raises_seen;
}

void keep_raises(bool keep) {
    if (keep && raises == nullptr) raises = static_cast<Raise*>(os::host_pages(RAISES_KEPT * sizeof(Raise), "no host memory for the raises kept"));
    keeping = keep ? raises : nullptr;
}
void clear_raises() { raises_seen = 0; }
uint32_t raise_count() { return raises_seen; }
const Raise& raise_at(uint32_t index) {
    if (keeping == nullptr || index >= raises_seen || index >= RAISES_KEPT) os::fatal("no such raise kept");
    return keeping[index];
}

}  // namespace rig::emulated
