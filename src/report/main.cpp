// rigerr / RIGERR.EXE: the error reporter's entry.
#include "rig/report/reporter.h"
#include "rig/runtime/process.h"

int16_t rig::main(int16_t argc, char** argv) { return report_command(argc, argv); }
