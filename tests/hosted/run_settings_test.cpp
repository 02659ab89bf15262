// The ways a run of the hosted suite forces (run_settings.cpp) come all together or not at
// all: the `fallbacks:` run sets every one for each case, and a setting lost on its way
// through ctest would leave its way untried with nothing failing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Setting {
    const char* name;
    const char* fallback;
};

constexpr Setting settings[] = {
    {"RIG_TEST_PATHS", "walk"},
    {"RIG_TEST_PIPES", "hold"},
    {"RIG_TEST_NEWS", "signals"},
    {"RIG_TEST_RAISE", "block"},
};

TEST(RunSettings, ComeAllTogetherOrNone) {
    int given = 0;
    for (const Setting& setting : settings) {
        const char* value = std::getenv(setting.name);
        if (value == nullptr) continue;
        ++given;
        EXPECT_STREQ(value, setting.fallback) << setting.name;
    }
    EXPECT_TRUE(given == 0 || given == static_cast<int>(std::size(settings)))
        << given << " of the " << std::size(settings) << " settings reached the case";
}

}  // namespace
