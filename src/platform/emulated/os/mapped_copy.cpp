#include "rig/platform/emulated/os/mapped_copy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <ucontext.h>

#include "rig/platform/emulated/os/signals.h"

namespace rig::os {

namespace {

// Sixteen bytes loaded and stored at once, wherever they lie: the compiler's vector type,
// which each processor's own vector moves carry out (plain words where it has none). A copy
// of a fixed size, which compilers make as moves, never a call of memcpy, which a sanitizer
// watches.
using Block = uint8_t __attribute__((vector_size(16)));

[[gnu::no_sanitize_address]] inline void copy_block(uint8_t* to, const uint8_t* from) {
    Block block;
    __builtin_memcpy(&block, from, sizeof block);
    __builtin_memcpy(to, &block, sizeof block);
}

// The copy in progress on this thread, if it reads a mapping.
struct MappedCopy {
    const uint8_t* from;
    size_t count;
    sigjmp_buf cut;
};

thread_local MappedCopy* mapped_copy = nullptr;

}  // namespace

// 128 bytes a step, then sixteen, and the last sixteen from the end, over bytes
// copied already; fewer than sixteen one by one. The pointers pass through an empty asm at
// each step, so that the compiler cannot see the loop for a copy and call memcpy instead.
[[gnu::no_sanitize_address]] void copy_unwatched(void* to, const void* from, size_t count) {
    auto* d = static_cast<uint8_t*>(to);
    const auto* s = static_cast<const uint8_t*>(from);
    if (count < 16) {
        for (size_t i = 0; i < count; ++i) {
            d[i] = s[i];
            asm("" : "+r"(s));
        }
        return;
    }
    uint8_t* const last_to = d + count - 16;
    const uint8_t* const last_from = s + count - 16;
    for (; count >= 128; count -= 128, d += 128, s += 128) {
        copy_block(d, s);
        copy_block(d + 16, s + 16);
        copy_block(d + 32, s + 32);
        copy_block(d + 48, s + 48);
        copy_block(d + 64, s + 64);
        copy_block(d + 80, s + 80);
        copy_block(d + 96, s + 96);
        copy_block(d + 112, s + 112);
        asm("" : "+r"(s));
    }
    for (; count >= 16; count -= 16, d += 16, s += 16) {
        copy_block(d, s);
        asm("" : "+r"(s));
    }
    copy_block(last_to, last_from);
}

// The cut ends the copy by siglongjmp from the handler: no mask is saved here, which would
// take a system call for every copy; the handler restores the one of the fault.
bool copy_mapped(void* to, const void* from, size_t count) {
    MappedCopy copy;  // the jump buffer left as it is until sigsetjmp fills it
    copy.from = static_cast<const uint8_t*>(from);
    copy.count = count;
    if (sigsetjmp(copy.cut, 0) != 0) return false;
    mapped_copy = &copy;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copy_unwatched(to, from, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    mapped_copy = nullptr;
    return true;
}

namespace {

// A fault on the bytes a copy_mapped of this thread is reading ends that copy, with the
// signal mask of the moment of the fault; this never returns then. Any other fault returns
// here, to be passed on.
void cut_under_copy(const siginfo_t* info, void* context) {
    MappedCopy* const copy = mapped_copy;
    if (copy == nullptr) return;
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr) - reinterpret_cast<uintptr_t>(copy->from);
    if (at >= copy->count) return;
    mapped_copy = nullptr;
    pthread_sigmask(SIG_SETMASK, &static_cast<const ucontext_t*>(context)->uc_sigmask, nullptr);
    siglongjmp(copy->cut, 1);
}

struct sigaction earlier_bus {};

void on_bus(int signal, siginfo_t* info, void* context) {
    cut_under_copy(info, context);
    pass_on(signal, info, context, earlier_bus);
}

}  // namespace

bool guard_mapped_copies() {
    static bool taken = false;
    if (!taken) taken = take_signal(SIGBUS, on_bus, &earlier_bus);
    return taken;
}

}  // namespace rig::os
