#include "rig/text/case.h"

#include "rig/platform/platform.h"
#include "rig/text/char_class.h"

namespace rig {

namespace {

// Upper and lower case of an ASCII letter differ in this bit alone.
constexpr uint8_t CASE_BIT = 0x20;

// Changes the case of every letter of class `from` up to the NUL. A segment without any
// NUL is walked once round and no further.
FarPtr change_case(FarPtr text, uint8_t from) {
    uint16_t i = 0;
    do {
        const FarPtr at = text.advanced(i);
        const uint8_t code = platform::far_read8(at);
        if (code == 0) break;
        if ((char_class[code] & from) != 0) platform::far_write8(at, static_cast<uint8_t>(code ^ CASE_BIT));
        ++i;
    } while (i != 0);
    return text;
}

}  // namespace

FarPtr str_upper(FarPtr text) { return change_case(text, CC_LOWER); }

FarPtr str_lower(FarPtr text) { return change_case(text, CC_UPPER); }

}  // namespace rig
