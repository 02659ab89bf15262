// Running a program from its start-up: kept apart from loading, so that a program which
// only loads a process to call the library in it does not need a main of its own.
#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/platform.h"

namespace rig::emulated {

ExitRecord run_program(int argc, const char* const* argv) {
    load_process(argc, argv);
    return run_loaded_process(rig::start_process);
}

}  // namespace rig::emulated
