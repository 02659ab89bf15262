// HOSTINFO.EXE, and hostinfo over the emulated PC: the host description (see host_info.h).
#include "host_info.h"
#include "rig/runtime/process.h"

int16_t rig::main(int16_t argc, char** argv) { return tools::host_info(argc, argv); }
