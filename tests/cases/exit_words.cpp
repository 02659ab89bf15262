/*
 * Chooses by the first argument how the process ends, with the second as status; any other word
 * returns the status to the caller.
 */
#include "cases/exit_words.h"

#include "rig/report/catalogue.h"
#include "rig/report/reporter.h"
#include "rig/runtime/process.h"
#include "rig/text/parse.h"

namespace rig::test {

namespace {

bool same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // Equal only if both texts ended together: "exit" against "exits" stops at NUL and 's'.
    return *a == *b;
}

}  // namespace

int16_t exit_by_words(int16_t argc, char** argv) {
    const char* how = argc >= 2 ? argv[1] : "";
    const auto status = static_cast<uint16_t>(argc >= 3 ? parse_decimal(argv[2]) : 0);
    if (same(how, "exit")) exit_process(status);
    if (same(how, "program")) exit_program(status);
    if (same(how, "resident")) stay_resident(status);
    if (same(how, "report")) {
        set_display_name(product_word);
        report_and_exit(module_names[3], message_texts[34]);
    }
    return static_cast<int16_t>(status);
}

}  // namespace rig::test
