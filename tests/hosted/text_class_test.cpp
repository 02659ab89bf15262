// The class table and the case routines against <ctype.h> in the C locale, over all 256
// codes. CC_BLANK is the space alone, where isblank also takes the tab.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

#include "machine.h"
#include "rig/platform/near.h"
#include "rig/text/case.h"
#include "rig/text/char_class.h"

namespace rig::test {
namespace {

struct BitModel {
    uint8_t bit;
    const char* name;
    // Gives a plain bool, since the ctype functions promise only some nonzero int for a member.
    bool (*member)(int code);
};

const BitModel bit_models[] = {
    {CC_UPPER, "CC_UPPER", [](int c) { return std::isupper(c) != 0; }},
    {CC_LOWER, "CC_LOWER", [](int c) { return std::islower(c) != 0; }},
    {CC_DIGIT, "CC_DIGIT", [](int c) { return std::isdigit(c) != 0; }},
    {CC_SPACE, "CC_SPACE", [](int c) { return std::isspace(c) != 0; }},
    {CC_PUNCT, "CC_PUNCT", [](int c) { return std::ispunct(c) != 0; }},
    {CC_CONTROL, "CC_CONTROL", [](int c) { return std::iscntrl(c) != 0; }},
    {CC_BLANK, "CC_BLANK", [](int c) { return std::isblank(c) != 0 && c != '\t'; }},
    {CC_HEX, "CC_HEX", [](int c) { return std::isxdigit(c) != 0; }},
};

TEST(CharClass, EveryBitOfEveryCodeAsCtypeHasIt) {
    // Another locale could classify codes above 127 differently, so the test stops if this one
    // can't be set.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    for (int code = 0; code < 256; ++code) {
        for (const BitModel& m : bit_models) {
            // Masking leaves the bit's own value, so != 0 makes it comparable with the bool. A
            // missing bit and a stray one both fail.
            EXPECT_EQ((char_class[static_cast<uint8_t>(code)] & m.bit) != 0, m.member(code))
                << m.name << " of code " << code;
        }
    }
}

TEST(CaseConversion, EveryCodeAsToupperAndTolowerChangeIt) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    TestMachine machine;
    platform::NearBuffer<256> text;
    for (int round = 0; round < 2; ++round) {
        const bool upper = round == 0;
        // The routines convert in place, so each round refills the text. Code 0 would end it
        // early, so codes start at 1 and sit one index lower: 'A' (65) is at index 64. With the
        // NUL at 255 the buffer is exactly full.
        for (int code = 1; code < 256; ++code) text.data()[code - 1] = static_cast<char>(code);
        text.data()[255] = '\0';
        const FarPtr p = make_far(platform::data_segment(), platform::near_offset(text.data()));
        upper ? str_upper(p) : str_lower(p);
        for (int code = 1; code < 256; ++code) {
            const int expected = upper ? std::toupper(code) : std::tolower(code);
            // Where char is signed, code 200 would read back as -56 and never equal the 200 from
            // toupper, hence the cast.
            EXPECT_EQ(static_cast<uint8_t>(text.data()[code - 1]), expected)
                << (upper ? "upper" : "lower") << " case of code " << code;
        }
    }
}

}  // namespace
}  // namespace rig::test
