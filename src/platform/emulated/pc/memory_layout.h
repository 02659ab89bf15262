// Where the emulated PC's bytes lie in host memory. The PC's 1 MiB is one host mapping,
// linear address = segment x 16 + offset, wrapping at 1 MiB as on an 8086, with one
// exception: the 64 KiB of the data segment now shown are the program's near-data window
// (its statics, constant texts and stack, placed there by the linker), and every access to
// them goes there. So a run of host memory ends where the window begins or ends, and at
// 1 MiB; a copy or a search that crosses such an end goes on in the next run.
#pragma once

#include <cstdint>

// The near-data window, from its linker script: the data segment's 64 KiB, then room for
// a second view of them, so that a near text running past offset FFFFh goes on at offset
// 0 as on the 8086.
extern "C" char __rig_window_start[];

namespace rig::emulated {

inline constexpr uint32_t MEMORY_SIZE = 0x100000;
inline constexpr uint32_t SEGMENT_SIZE = 0x10000;

namespace memory_layout {
extern uint8_t* const memory;  // the same host bytes for the life of the process
// The linear address of the data segment the window shows; NOT_SHOWN matches no address.
extern uint32_t window_linear;
inline constexpr uint32_t NOT_SHOWN = 0x80000000u;
}  // namespace memory_layout

// How many of `count` bytes from `linear` (below 1 MiB) lie in one run of host memory.
inline uint32_t run_length(uint32_t linear, uint32_t count) {
    const uint32_t into = linear - memory_layout::window_linear;
    if (into < SEGMENT_SIZE) return count < SEGMENT_SIZE - into ? count : SEGMENT_SIZE - into;
    const uint32_t end = linear < memory_layout::window_linear && memory_layout::window_linear < MEMORY_SIZE
                             ? memory_layout::window_linear
                             : MEMORY_SIZE;
    return count < end - linear ? count : end - linear;
}

inline uint8_t* byte_at(uint32_t linear) {
    const uint32_t in_memory = linear & (MEMORY_SIZE - 1);
    const uint32_t into = in_memory - memory_layout::window_linear;
    if (into < SEGMENT_SIZE) return reinterpret_cast<uint8_t*>(__rig_window_start) + into;
    return memory_layout::memory + in_memory;
}

// `piece(host bytes, how many bytes came before them, how many)` for each run of host memory
// in `count` bytes from `linear`, while it answers true; false when it stopped the walk.
template <class Piece>
inline bool for_each_run(uint32_t linear, uint32_t count, Piece piece) {
    for (uint32_t done = 0; done < count;) {
        const uint32_t at = (linear + done) & (MEMORY_SIZE - 1);
        const uint32_t run = run_length(at, count - done);
        if (!piece(byte_at(at), done, run)) return false;
        done += run;
    }
    return true;
}

// The host bytes of `count` bytes from `linear` when they are one run; else null.
inline uint8_t* run_at(uint32_t linear, uint32_t count) {
    const uint32_t in_memory = linear & (MEMORY_SIZE - 1);
    return run_length(in_memory, count) == count ? byte_at(in_memory) : nullptr;
}

}  // namespace rig::emulated
