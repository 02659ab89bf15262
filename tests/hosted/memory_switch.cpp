// RIG_TEST_MEMORY=shared: every test of this run holds the PC's memory in shared pages from
// the start, as a run does once a near text has run past offset FFFFh. ctest runs the
// hosted tests both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/emulated/pc_memory.h"

namespace {

class SharedMemory : public testing::Environment {
public:
    void SetUp() override { rig::emulated::share_memory(); }
};

const bool sharing = [] {
    const char* setting = std::getenv("RIG_TEST_MEMORY");
    const bool shared = setting != nullptr && std::strcmp(setting, "shared") == 0;
    if (shared) testing::AddGlobalTestEnvironment(new SharedMemory);
    return shared;
}();

}  // namespace
