#include "rig/platform/emulated/os/context.h"

#include <ucontext.h>

#include "rig/platform/emulated/os/fatal.h"

// AddressSanitizer is told of each switch, so it knows which stack is in use; without it
// these are null.
extern "C" [[gnu::weak]] void __sanitizer_start_switch_fiber(void** fake_stack, const void* bottom, size_t size);
extern "C" [[gnu::weak]] void __sanitizer_finish_switch_fiber(void* fake_stack, const void** old_bottom,
                                                              size_t* old_size);

namespace rig::os {

namespace {

static_assert(sizeof(ucontext_t) <= CONTEXT_STATE_BYTES && alignof(ucontext_t) <= 16,
              "a context's state has no room for the C library's");

ucontext_t& state_of(Context& context) { return *reinterpret_cast<ucontext_t*>(context.state); }

void finished_switch(void* fake_stack, Context* from) {
    if (__sanitizer_finish_switch_fiber == nullptr) return;
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fake_stack, &bottom, &size);
    if (from != nullptr) {
        from->stack_bottom = bottom;
        from->stack_size = size;
    }
}

// The context being started: makecontext passes only ints, and one switch starts one
// context at a time.
Context* starting = nullptr;

void start() {
    Context& context = *starting;
    context.entry(context.argument);
    fatal("a program's context returned");
}

}  // namespace

void make_context(Context& context, char* bottom, size_t size, void (*entry)(void*), void* argument) {
    ucontext_t& state = state_of(context);
    if (getcontext(&state) != 0) fatal("cannot make a context for a program");
    state.uc_stack.ss_sp = bottom;
    state.uc_stack.ss_size = size;
    state.uc_link = nullptr;
    makecontext(&state, start, 0);
    context.entry = entry;
    context.argument = argument;
    context.stack_bottom = bottom;
    context.stack_size = size;
}

// By getcontext and setcontext rather than swapcontext, which AddressSanitizer's run-time
// answers with a warning on standard error (it is told of the switch below instead). A side
// that ends is not kept.
void switch_context(Context& from, Context& to, bool from_ends) {
    void* fake_stack = nullptr;
    if (__sanitizer_start_switch_fiber != nullptr) {
        __sanitizer_start_switch_fiber(from_ends ? nullptr : &fake_stack, to.stack_bottom, to.stack_size);
    }
    volatile bool resumed = false;
    if (!from_ends && getcontext(&state_of(from)) != 0) fatal("cannot switch between programs");
    if (!resumed) {
        resumed = true;
        starting = &to;
        setcontext(&state_of(to));
        fatal("cannot switch between programs");
    }
    finished_switch(fake_stack, nullptr);
}

void context_started(Context& from) { finished_switch(nullptr, &from); }

}  // namespace rig::os
