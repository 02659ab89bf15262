// Running a program: from its start-up until DOS's terminate hands its status back here,
// as DOS returns to the parent.
#include <csetjmp>

#include "platform/emulated/machine.h"
#include "platform/emulated/process.h"
#include "platform/platform.h"

namespace rig::emulated {

namespace {

std::jmp_buf* loader = nullptr;

}  // namespace

ExitRecord run_program(int argc, const char* const* argv) {
    const uint16_t psp = load_process(argc, argv);
    std::jmp_buf here;
    std::jmp_buf* outer = loader;
    loader = &here;
    if (setjmp(here) == 0) rig::start_process(psp);
    loader = outer;
    return last_exit();
}

void return_to_loader() {
    if (loader != nullptr) std::longjmp(*loader, 1);
}

}  // namespace rig::emulated
