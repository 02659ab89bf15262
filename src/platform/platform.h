// The seam: everything that differs between real DOS and the emulated PC.
//
// The system (report, runtime, dos, format, text, host) is identical on both targets and
// reaches the processor and DOS only through the declarations below. realmode/ implements
// them with the real instructions; emulated/ implements them over a small PC of our own.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig::platform {

#if defined(RIG_REALMODE)
inline constexpr bool real_dos = true;
#else
inline constexpr bool real_dos = false;
#endif

// ---- Raising interrupts ---------------------------------------------------------------

// The registers a handler receives and returns. Written with their names where they are
// set ({.ax = 0x4A00, .bx = size, .es = block}); the others are 0.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
};

inline constexpr uint16_t CARRY_FLAG = 0x0001;
inline constexpr uint16_t ZERO_FLAG = 0x0040;

// Raises interrupt `vector` through the far address found at 0000:vector*4 at this moment:
// flags pushed, interrupts disabled, far call. The handler receives `in`; its registers on
// return land in `out` and its flags in `flags`.
void raise_interrupt(uint8_t vector, const Registers& in, Registers& out, uint16_t& flags);

// Calls `routine` as an interrupt handler with AH = `ah` and every other register as it
// happens to be. Returns the handler's AX and sets `zero_flag` from its flags.
uint16_t call_far(FarPtr routine, uint8_t ah, bool& zero_flag);

// ---- Resident handlers ----------------------------------------------------------------

// What a resident program's handler sees of a raise and may change: the registers, and
// the flags, of which the carry, parity, auxiliary, zero, sign and overflow flags go back.
struct Interrupt {
    Registers regs;
    uint16_t flags;
};

inline constexpr uint16_t ARITHMETIC_FLAGS = 0x08D5;

// Answers a raise and returns true, or returns false to pass it on, unchanged, to the
// handler that was there before.
using ResidentHandler = bool (*)(Interrupt& raised);

// The far address of an entry that runs `handler` with this program's data segment and
// on its stack (the raising program's stack is not ours), passing every raise it does not
// answer on to `previous`. The program puts it in a vector (DOS 25h) and may then stay
// resident; it keeps running, and chaining, while later programs run and hook the same
// vector after it. One handler per program: a second call replaces the first.
FarPtr resident_entry(ResidentHandler handler, FarPtr previous);

// ---- Segments and near pointers -------------------------------------------------------

// The segment value of the data segment (statics, constant texts and the stack).
uint16_t data_segment();

// The offset of a data-segment object, and the object at an offset (0 is the null pointer).
// A pointer outside the data segment is a bug: hosted builds stop loudly, naming the
// routine that was handed it, rather than let it wrap. Both are on every hot path of the
// library, hence inline.
#if defined(RIG_REALMODE)
inline uint16_t near_offset(const void* pointer, const char* = nullptr) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline void* near_address(uint16_t offset) { return reinterpret_cast<void*>(uintptr_t{offset}); }
#else
}  // namespace rig::platform

#include "rig/platform/emulated/memory_map.h"  // the window: the data segment's image in host memory

namespace rig::platform {

[[noreturn]] void near_pointer_outside_data_segment(const void* pointer, const char* routine);
// Near pointers past the program's image in the data segment, made and taken apart out of line.
void* near_address_past_image(uint16_t offset);
uint16_t near_offset_past_image(const void* pointer, const char* routine);

inline uint16_t near_offset(const void* pointer, const char* routine = __builtin_FUNCTION()) {
    if (pointer == nullptr) return 0;
    const uintptr_t into = reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(__rig_window_start);
    if (into >= emulated::window_size()) return near_offset_past_image(pointer, routine);
    return static_cast<uint16_t>(into);
}

inline void* near_address(uint16_t offset) {
    if (offset == 0) return nullptr;
    if (offset >= emulated::window_size()) return near_address_past_image(offset);
    return __rig_window_start + offset;
}
#endif

template <class T>
T* near_pointer(uint16_t offset) {
    return static_cast<T*>(near_address(offset));
}

// ---- Far memory -----------------------------------------------------------------------

// far_find: how many of the `count` bytes from `at` come before the first `byte`; `count`
// when none is. Past offset FFFFh the search goes on at offset 0 of the same segment.
// far_find_pair: the same for the first of two adjacent bytes that are both `byte`, the
// first of them among the `count` bytes (the second may be the byte after them).
uint16_t far_find_pair(FarPtr at, uint8_t byte, uint16_t count);
#if defined(RIG_REALMODE)
uint8_t far_read8(FarPtr at);
void far_write8(FarPtr at, uint8_t value);
uint16_t far_find(FarPtr at, uint8_t byte, uint16_t count);
#else
// Every far walk of the library reads byte by byte, hence inline.
inline uint8_t far_read8(FarPtr at) { return *emulated::byte_at(at.linear()); }
inline void far_write8(FarPtr at, uint8_t value) { *emulated::byte_at(at.linear()) = value; }

// Where `byte` is among `count` bytes from `linear`, one host search per run of host memory;
// `count` when it is not there.
inline uint32_t find_in_runs(uint32_t linear, uint8_t byte, uint32_t count) {
    uint32_t found = count;
    emulated::for_each_run(linear, count, [&](const uint8_t* bytes, uint32_t done, uint32_t run) {
        const void* hit = __builtin_memchr(bytes, byte, run);
        if (hit != nullptr) found = done + static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - bytes);
        return hit == nullptr;
    });
    return found;
}

// Up to offset FFFFh, then again from offset 0.
inline uint16_t far_find(FarPtr at, uint8_t byte, uint16_t count) {
    const uint32_t before_wrap = 0x10000u - at.offset < count ? 0x10000u - at.offset : count;
    const uint32_t hit = find_in_runs(at.linear(), byte, before_wrap);
    if (hit < before_wrap || before_wrap == count) return static_cast<uint16_t>(hit);
    return static_cast<uint16_t>(before_wrap + find_in_runs(make_far(at.segment, 0).linear(), byte, count - before_wrap));
}
#endif

// A word at offset FFFFh takes its high byte from offset 0 of the same segment.
inline uint16_t far_read16(FarPtr at) {
    return static_cast<uint16_t>(far_read8(at) | (far_read8(at.advanced(1)) << 8));
}

inline void far_write16(FarPtr at, uint16_t value) {
    far_write8(at, static_cast<uint8_t>(value));
    far_write8(at.advanced(1), static_cast<uint8_t>(value >> 8));
}

// ---- Scanning near data ---------------------------------------------------------------

// The index of the first of `count` bytes from `bytes` (in the data segment) that is `a`,
// `b` or `c`; `count` when none is. The emulated PC tests many bytes at a time, inline.
#if defined(RIG_REALMODE)
uint16_t find_first_of(const char* bytes, uint16_t count, char a, char b, char c);
#else
}  // namespace rig::platform

#include "rig/arch/scan.h"  // the processor's form of the scan, or the portable one (CMake chooses)

namespace rig::platform {
#endif

// ---- Start-up and termination: the direct DOS calls -----------------------------------

struct DirectResult {
    uint16_t ax;
    uint16_t bx;
    bool carry;
};

// INT 21h raised directly, outside the register block: 4Ah resize, 48h allocate, 49h free.
DirectResult dos_direct(uint16_t ax, uint16_t bx, uint16_t es);

// INT 21h 4Ch (terminate) or 31h (stay resident, DX = paragraphs kept). Never returns.
[[noreturn]] void dos_exit(uint16_t ax, uint16_t dx);

// The segment the image's code starts at, and the first paragraph after the image.
uint16_t code_segment();
uint16_t image_end_segment();

// FNINIT, then FNSTCW into a word that starts at 0: 037Fh with a coprocessor, else 0.
uint16_t fpu_probe();

}  // namespace rig::platform

namespace rig {

// The system's process entry, called by the platform once the stack and the data segment
// are set up, with the PSP segment DOS entered the image with. Defined by runtime/.
[[noreturn]] void start_process(uint16_t psp_segment);

}  // namespace rig
