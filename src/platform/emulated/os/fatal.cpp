#include "rig/platform/emulated/os/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace rig::os {

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "emulated PC: %s\n", what);
    std::abort();
}

// No stdio: the refusal may be of memory, and the C library's buffers are memory.
[[noreturn]] void host_refused(const char* what) {
    constexpr char head[] = "emulated PC: ";
    constexpr char tail[] = " (the host refused it)\n";
    size_t length = 0;
    while (what[length] != '\0') ++length;
    [[maybe_unused]] ssize_t ignored = write(2, head, sizeof head - 1);
    ignored = write(2, what, length);
    ignored = write(2, tail, sizeof tail - 1);
    _exit(HOST_REFUSED_STATUS);
}

}  // namespace rig::os
