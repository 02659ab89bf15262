/*
 * Turns a case's text into letters, digits and underscores: "hex: no sign" becomes "hex__no_sign",
 * the length unchanged.
 */
#include "case_names.h"

namespace rig::test {

std::string test_name(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!allowed) c = '_';
    }
    return name;
}

}  // namespace rig::test
