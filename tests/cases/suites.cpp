// Every shared table, in the order the legs run them.
#include "cases/case.h"

namespace rig::test {

extern const Suite error_table_suite;
extern const Suite register_suite;
extern const Suite format_engine_suite;
extern const Suite format_numeric_suite;
extern const Suite format_scenario_suite;
extern const Suite format_print_suite;

const Suite* const all_suites[] = {
    &error_table_suite,
    &register_suite,
    &format_engine_suite,
    &format_numeric_suite,
    &format_scenario_suite,
    &format_print_suite,
};
const uint16_t suite_count = sizeof(all_suites) / sizeof(all_suites[0]);

}  // namespace rig::test
