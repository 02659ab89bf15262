// The `fallbacks:` run (fallback_settings.cmake) names itself first, then sets every way
// the suite can force (run_settings.cpp) for each case: a setting lost on its way through
// ctest would leave its way untried with nothing failing. By hand any may be set alone.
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

TEST(RunSettings, TheFallbacksRunHasEveryOne) {
    const char* run = std::getenv("RIG_TEST_FALLBACKS");
    if (run == nullptr) return;  // not that run: the settings are whatever was asked
    int given = 0;
    for (const Setting& setting : settings) {
        const char* value = std::getenv(setting.name);
        if (value == nullptr) continue;
        ++given;
        EXPECT_STREQ(value, setting.fallback) << setting.name;
    }
    EXPECT_EQ(given, static_cast<int>(std::size(settings))) << "settings that reached the case";
}

}  // namespace
