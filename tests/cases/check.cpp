#include "cases/case.h"

namespace rig::test {

void Check::bytes(const void* actual, const void* expected, uint16_t count, const char* what) {
    const auto* a = static_cast<const uint8_t*>(actual);
    const auto* e = static_cast<const uint8_t*>(expected);
    for (uint16_t i = 0; i < count; ++i) {
        if (a[i] != e[i]) {
            fail(what, i, a[i]);
            return;
        }
    }
}

void Check::text(const char* actual, const char* expected, const char* what) {
    uint16_t i = 0;
    while (actual[i] == expected[i] && actual[i] != '\0') ++i;
    if (actual[i] != expected[i]) fail(what, i, static_cast<uint8_t>(actual[i]));
}

}  // namespace rig::test
