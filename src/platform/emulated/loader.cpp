// Running a program: from its start-up until DOS's terminate hands its status back here,
// as DOS returns to the parent.
#include <csetjmp>

#include "platform/emulated/machine.h"
#include "platform/emulated/process.h"
#include "platform/platform.h"

namespace rig::emulated {

ExitRecord run_program(int argc, const char* const* argv) {
    const uint16_t psp = load_process(argc, argv);
    std::jmp_buf here;
    std::jmp_buf* outer = return_point();
    return_point() = &here;
    if (setjmp(here) == 0) rig::start_process(psp);
    return_point() = outer;
    return last_exit();
}

}  // namespace rig::emulated
