// Interrupt vectors and native routines. A vector holds a far address; at that address a
// four-byte marker (FEh 38h, then the routine's number) names a native routine, as
// emulators mark their callbacks. Anything else found there acts as a bare IRET.
#pragma once

#include <cstdint>

#include "rig/platform/emulated/pc/cpu.h"
#include "rig/platform/far_ptr.h"

namespace rig::emulated {

using NativeRoutine = void (*)(Cpu& cpu, void* context);

struct Routine {
    NativeRoutine routine;
    void* context;

    void run(Cpu& cpu) const { routine(cpu, context); }
};

// Places a marker for the routine in the PC's ROM area and returns its address.
FarPtr install_routine(NativeRoutine routine, void* context);

// The same for a resident program's handler, with the same markers: it runs with the data
// segment `data_segment` shown in the window and on that segment's stack (unless that is
// the data segment already: the resident program raised its own hook), both restored when
// it returns; what it does not answer then goes to `previous`, as a real entry chains.
FarPtr install_resident(platform::ResidentHandler handler, uint16_t data_segment, FarPtr previous);

// Forgets every routine, and the flags and registers the last raise left (a new machine).
void reset_processor();

FarPtr get_vector(uint8_t number);
void set_vector(uint8_t number, FarPtr handler);
void set_every_vector(FarPtr handler);

// Runs whatever lies at `address` as an interrupt handler: a marked native routine, or an
// IRET that changes nothing. A resident hook chains to the previous handler with this.
void run_handler(FarPtr address, Cpu& cpu);

// The native routine that run_handler runs for `address`; null for an IRET.
const Routine* routine_at(FarPtr address);

// The processor between raises: its flags, and the registers the last handler left (the
// inputs of a far call that sets AH alone).
uint16_t current_flags();
void set_current_flags(uint16_t flags);
const platform::Registers& current_registers();
void set_current_registers(const platform::Registers& registers);

// Every raise since the boot or the last clear_raises, for the tests: the vector and the
// registers it was raised with. The first RAISES_KEPT are kept unless the machine was
// booted not to keep them; all are counted.
struct Raise {
    uint8_t vector;
    platform::Registers in;
};
inline constexpr uint32_t RAISES_KEPT = 4096;
void note_raise(uint8_t vector, const platform::Registers& in);
void keep_raises(bool keep);
void clear_raises();
uint32_t raise_count();
const Raise& raise_at(uint32_t index);

}  // namespace rig::emulated
