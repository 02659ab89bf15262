// The settings ctest gives every case in the hosted suite's `fallbacks:` run, all at once
// (CMakeLists.txt), so that the same cases also go the ways a host may force:
// - RIG_TEST_PATHS=walk: DOS paths confined by the walk that stands in for openat2 where
//   the host refuses it;
// - RIG_TEST_PIPES=hold: pipes written with SIGPIPE held, as on a kernel that cannot write
//   to one raising nothing;
// - RIG_TEST_NEWS=signals: the news of watched files by signals, as where the host gives
//   no io_uring;
// - RIG_TEST_RAISE=block: the tests' raises through the register block (emulated_calls.h
//   reads it).
#include <cstdlib>
#include <cstring>

#include "rig/platform/emulated/os/confinement.h"
#include "rig/platform/emulated/os/io.h"
#include "rig/platform/emulated/os/news_ring.h"

namespace {

bool setting_is(const char* name, const char* value) {
    const char* setting = std::getenv(name);
    return setting != nullptr && std::strcmp(setting, value) == 0;
}

const bool applied = [] {
    if (setting_is("RIG_TEST_PATHS", "walk")) rig::os::set_confinement(rig::os::Confinement::walk);
    if (setting_is("RIG_TEST_PIPES", "hold")) rig::os::hold_sigpipe_for_pipes();
    if (setting_is("RIG_TEST_NEWS", "signals")) rig::os::refuse_news_ring();
    return true;
}();

}  // namespace
