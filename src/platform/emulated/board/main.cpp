// The Linux command: a new emulated PC, the program loaded from the host's argv and run
// until it terminates; its DOS exit status becomes the host exit status. (A closed pipe on
// a handle is a DOS write error: the PC's writes raise no SIGPIPE, so none is ignored here.)
#include "rig/platform/emulated/machine.h"

int main(int argc, char** argv) {
    rig::emulated::boot(rig::emulated::MachineConfig{});
    return rig::emulated::run_program(argc, argv).status;
}
