// The Linux command: a new emulated PC, the program loaded from the host's argv and run
// until it terminates; its DOS exit status becomes the host exit status.
#include <csignal>

#include "platform/emulated/machine.h"

int main(int argc, char** argv) {
    // A closed pipe on a handle is a DOS write error, never the death of the process.
    std::signal(SIGPIPE, SIG_IGN);
    rig::emulated::boot(rig::emulated::MachineConfig{.keep_raises = false});
    return rig::emulated::run_program(argc, argv).status;
}
