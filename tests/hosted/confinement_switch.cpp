// RIG_TEST_PATHS=walk: every test of this run confines DOS paths by the walk that stands in
// for openat2 where the host refuses it. ctest runs the hosted tests both ways.
#include <cstdlib>
#include <cstring>

#include "platform/emulated/dos_paths.h"

namespace {

const bool walking = [] {
    const char* setting = std::getenv("RIG_TEST_PATHS");
    const bool walk = setting != nullptr && std::strcmp(setting, "walk") == 0;
    if (walk) rig::emulated::dos::set_confinement(rig::emulated::dos::Confinement::walk);
    return walk;
}();

}  // namespace
