// Engine behaviour that only the emulated PC can show: far texts that wrap within their
// segment, and a format text outside the data segment caught loudly.
#include <gtest/gtest.h>

#include "rig/format/format.h"
#include "machine.h"
#include "rig/platform/platform.h"

namespace rig::test {
namespace {

TEST(FormatEngineHosted, FarTextWrapsWithinItsSegment) {
    TestMachine machine;
    const auto segment = static_cast<uint16_t>(platform::data_segment() + 0x1000);
    const char bytes[] = {'a', 'b', 'c', 'd', '\0'};
    for (uint16_t i = 0; i < sizeof bytes; ++i) {
        platform::far_write8(make_far(segment, 0xFFFE).advanced(i), static_cast<uint8_t>(bytes[i]));
    }
    platform::far_write8(make_far(static_cast<uint16_t>(segment + 0x1000), 0x0000), 'X');  // the next 64 KiB
    char out[16];
    EXPECT_EQ(format_string(out, platform::near_text<"%LS">(), make_far(segment, 0xFFFE)), 4);
    EXPECT_STREQ(out, "abcd");
}

TEST(FormatEngineHostedDeathTest, LiteralFormatOutsideTheDataSegment) {
    TestMachine machine;
    char out[16];
    EXPECT_DEATH(format_string(out, "%D", int16_t{1}), "not in the data segment");
}

}  // namespace
}  // namespace rig::test
