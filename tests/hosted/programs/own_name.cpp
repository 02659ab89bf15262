// own_name: writes the name the program finds for itself (argv[0]) to handle 1, for the
// tests of a program run from a long host path (startup_test.cpp). A test program only.
#include <cstdint>

#include "rig/dos/handles.h"
#include "rig/platform/near.h"
#include "rig/runtime/process.h"

int16_t rig::main(int16_t, char** argv) {
    rig::dos_write_string(1, argv[0]);
    return 0;
}
