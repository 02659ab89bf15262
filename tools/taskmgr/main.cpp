// TASKMGR.EXE: the task manager's entry (see task_manager.h).
#include "rig/runtime/process.h"
#include "task_manager.h"

int16_t rig::main(int16_t argc, char** argv) { return tools::task_manager(argc, argv); }
