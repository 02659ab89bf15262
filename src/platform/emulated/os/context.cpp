#include "platform/emulated/os/context.h"

extern "C" void rig_switch_context(void** save_stack, void* stack);
extern "C" void rig_context_start();

// AddressSanitizer is told of each switch, so it knows which stack is in use; without it
// these are null.
extern "C" [[gnu::weak]] void __sanitizer_start_switch_fiber(void** fake_stack, const void* bottom, size_t size);
extern "C" [[gnu::weak]] void __sanitizer_finish_switch_fiber(void* fake_stack, const void** old_bottom,
                                                              size_t* old_size);

namespace rig::emulated {

namespace {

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

}  // namespace

Context make_context(char* bottom, size_t size, void (*entry)(void*), void* argument) {
    // The frame rig_switch_context pops: r15, r14, r13 (entry), r12 (argument), rbx, rbp,
    // then the return into rig_context_start, placed so the call there is aligned.
    auto top = reinterpret_cast<uintptr_t>(bottom + size) & ~uintptr_t{15};
    auto* frame = reinterpret_cast<void**>(top - 72);
    frame[0] = nullptr;
    frame[1] = nullptr;
    frame[2] = reinterpret_cast<void*>(entry);
    frame[3] = argument;
    frame[4] = nullptr;
    frame[5] = nullptr;
    frame[6] = reinterpret_cast<void*>(rig_context_start);
    return {frame, bottom, size};
}

void switch_context(Context& from, Context& to, bool from_ends) {
    void* fake_stack = nullptr;
    if (__sanitizer_start_switch_fiber != nullptr) {
        __sanitizer_start_switch_fiber(from_ends ? nullptr : &fake_stack, to.stack_bottom, to.stack_size);
    }
    rig_switch_context(&from.stack_pointer, to.stack_pointer);
    finished_switch(fake_stack, nullptr);
}

void context_started(Context& from) { finished_switch(nullptr, &from); }

}  // namespace rig::emulated
