// The small DOS of the emulated PC, split by concern. Each service takes the processor
// state of an INT 21h call and reports as DOS does: carry set and AX = the DOS error code.
#pragma once

#include "rig/platform/emulated/pc/cpu.h"
#include "rig/platform/emulated/machine.h"

namespace rig::emulated::dos {

// DOS error codes.
inline constexpr uint16_t INVALID_FUNCTION = 1;
inline constexpr uint16_t FILE_NOT_FOUND = 2;
inline constexpr uint16_t PATH_NOT_FOUND = 3;
inline constexpr uint16_t TOO_MANY_OPEN_FILES = 4;
inline constexpr uint16_t ACCESS_DENIED = 5;
inline constexpr uint16_t INVALID_HANDLE = 6;
inline constexpr uint16_t MCB_DESTROYED = 7;
inline constexpr uint16_t INSUFFICIENT_MEMORY = 8;
inline constexpr uint16_t INVALID_BLOCK = 9;
inline constexpr uint16_t INVALID_ACCESS_MODE = 12;
inline constexpr uint16_t SEEK_ERROR = 25;
inline constexpr uint16_t WRITE_FAULT = 29;
inline constexpr uint16_t READ_FAULT = 30;
inline constexpr uint16_t LOCK_VIOLATION = 33;
inline constexpr uint16_t SHARING_BUFFER_EXCEEDED = 36;

// The INT 21h entry: dispatches on AH, by the one table below.
void interrupt_21h(Cpu& cpu, void* context);

// The services by AH (dispatch.cpp), as every raise of INT 21h reaches them: the register
// block's raise runs the quick write itself only while the entry for 40h is write_handle
// (seam/interrupt.cpp), so a hook or trace set in the table sees writes too.
using Service = void (*)(Cpu&);
struct ServiceTable {
    Service by_function[256];
};
extern ServiceTable service_table;

// Puts `service` in the table for AH = `function` until the next boot; returns what was there.
Service hook_service(uint8_t function, Service service);

// The table as DOS has it at boot.
void reset_services();

// Files (files.cpp): 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write,
// 41h delete, 42h seek, 45h duplicate, 46h force duplicate; (locks.cpp) 5Ch lock/unlock.
void create_file(Cpu& cpu);
void open_file(Cpu& cpu);
void close_handle(Cpu& cpu);
void read_handle(Cpu& cpu);
// write_handle: write.h.
void delete_file(Cpu& cpu);
void seek_handle(Cpu& cpu);
void duplicate_handle(Cpu& cpu);
void force_duplicate_handle(Cpu& cpu);
void lock_region(Cpu& cpu);
// Every handle closed, then handles 0-2 over the configured host descriptors.
void reset_handles(const MachineConfig& config);
void close_all_handles();
// At a program's end: every handle closed, and handles 0-2 over the configured host
// descriptors again when a handle is next asked for (nothing is asked of the host if no
// program follows).
void end_handles(const MachineConfig& config);

// Memory (memory.cpp): 48h allocate, 49h free, 4Ah resize.
void allocate_memory(Cpu& cpu);
void free_memory(Cpu& cpu);
void resize_memory(Cpu& cpu);
void reset_arena();
// The largest free block, taken whole for a new process; returns its segment.
uint16_t allocate_largest(uint16_t owner, uint16_t& paragraphs);
void set_owner(uint16_t block, uint16_t owner);
// Frees every block a terminating process owns.
void free_owned_by(uint16_t owner);

// Process (process.cpp): 30h version, 4Ch terminate, 31h stay resident, 4Dh return
// code, 25h/35h vectors, 5E00h machine name, 62h current PSP.
void get_version(Cpu& cpu);
void terminate(Cpu& cpu);
void stay_resident(Cpu& cpu);
void get_return_code(Cpu& cpu);
void set_vector(Cpu& cpu);
void get_vector(Cpu& cpu);
void machine_name(Cpu& cpu);
void get_psp(Cpu& cpu);

}  // namespace rig::emulated::dos
