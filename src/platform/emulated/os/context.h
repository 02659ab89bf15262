// A program's own host stack, so that terminating it is a switch back to the loader:
// the program's frames are left as they are, never unwound (no longjmp past them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rig::os {

// Room for the C library's context (ucontext_t): 968 bytes on x86-64, 4560 on aarch64;
// context.cpp checks that it fits.
inline constexpr size_t CONTEXT_STATE_BYTES = 4608;

struct Context {
    alignas(16) unsigned char state[CONTEXT_STATE_BYTES];  // where the switch left this side
    void (*entry)(void*);
    void* argument;
    const void* stack_bottom;
    size_t stack_size;
};

// A context that will run `entry(argument)` on the stack [bottom, bottom + size) the first
// time it is switched to. `entry` never returns.
void make_context(Context& context, char* bottom, size_t size, void (*entry)(void*), void* argument);

// Leaves `from` (which may be switched back to) for `to`. `from_ends`: `from` is never
// resumed (a program that terminated).
void switch_context(Context& from, Context& to, bool from_ends);

// The first thing a new context does.
void context_started(Context& from);

}  // namespace rig::os
