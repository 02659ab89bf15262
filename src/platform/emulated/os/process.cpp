#include "rig/platform/emulated/os/process.h"

#include <pthread.h>
#include <unistd.h>

namespace rig::os {

namespace {

// Named, so that it stays host data (see descriptors.cpp).
constexpr char OWN_PROGRAM[] = "/proc/self/exe";

}  // namespace

int32_t process_id() { return getpid(); }

bool call_in_forked_copies(void (*start_afresh)()) { return pthread_atfork(nullptr, nullptr, start_afresh) == 0; }

size_t own_program_path(char* out, size_t size) {
    const ssize_t n = readlink(OWN_PROGRAM, out, size);
    // A path that fills the buffer may have been cut, its name lost.
    const size_t length = n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : 0;
    out[length] = '\0';
    return length;
}

}  // namespace rig::os
