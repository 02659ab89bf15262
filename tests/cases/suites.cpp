// Every shared table, in the order the legs run them.
#include "cases/case.h"

namespace rig::test {

// The suites are defined in the case files and reach this table by name at link time. A new suite
// needs its definition marked extern, since a const at namespace scope is otherwise private to its
// file, then a declaration here and an entry below. A suite that is declared but not entered links
// without complaint and is not reached through the table.
extern const Suite check_suite;
extern const Suite check_line_suite;
extern const Suite error_table_suite;
extern const Suite register_suite;
extern const Suite reader_suite;
extern const Suite limited_reader_suite;
extern const Suite power_suite;
extern const Suite case_conversion_suite;
extern const Suite far_compare_suite;
extern const Suite far_text_suite;
extern const Suite far_wrap_suite;
extern const Suite far_difference_suite;
extern const Suite normalize_suite;
extern const Suite pointer_suite;
extern const Suite format_engine_suite;
extern const Suite format_numeric_suite;
extern const Suite format_scenario_suite;
extern const Suite format_print_suite;
extern const Suite split_words_suite;
extern const Suite base_name_suite;
extern const Suite segment_end_suite;
extern const Suite report_line_suite;
extern const Suite display_name_suite;
extern const Suite report_suite;
extern const Suite scan_suite;
extern const Suite text_line_suite;
extern const Suite text_line_failure_suite;
extern const Suite delay_conversion_suite;
extern const Suite busy_wait_suite;
extern const Suite longest_wait_suite;
extern const Suite tick_clock_suite;

// Holds addresses, which are fixed before any dynamic initialisation runs, so the table itself
// does not depend on the order in which the case files set up their suites.
const Suite* const all_suites[] = {
    &check_suite,
    &check_line_suite,
    &error_table_suite,
    &register_suite,
    &reader_suite,
    &limited_reader_suite,
    &power_suite,
    &case_conversion_suite,
    &far_compare_suite,
    &far_text_suite,
    &far_wrap_suite,
    &far_difference_suite,
    &normalize_suite,
    &pointer_suite,
    &format_engine_suite,
    &format_numeric_suite,
    &format_scenario_suite,
    &format_print_suite,
    &split_words_suite,
    &base_name_suite,
    &segment_end_suite,
    &report_line_suite,
    &display_name_suite,
    &report_suite,
    &scan_suite,
    &text_line_suite,
    &text_line_failure_suite,
    &delay_conversion_suite,
    &busy_wait_suite,
    &longest_wait_suite,
    &tick_clock_suite,
};
// Derived from the table, 31 entries now, so adding a row needs no second edit.
const uint16_t suite_count = sizeof(all_suites) / sizeof(all_suites[0]);

}  // namespace rig::test
