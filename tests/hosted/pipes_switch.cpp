// RIG_TEST_PIPES=hold: every test of this run writes pipes with SIGPIPE held, as on a kernel
// that cannot write to a pipe raising nothing. ctest runs the hosted tests both ways.
#include <cstdlib>
#include <cstring>

#include "platform/emulated/host_io.h"

namespace {

const bool holding = [] {
    const char* setting = std::getenv("RIG_TEST_PIPES");
    const bool hold = setting != nullptr && std::strcmp(setting, "hold") == 0;
    if (hold) rig::emulated::dos::hold_sigpipe_for_pipes();
    return hold;
}();

}  // namespace
