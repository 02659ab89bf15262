// The checks themselves: what each reports and the line both legs print for it. Failures
// are provoked on a Check of their own, whose sink keeps the last one.
#include "cases/case.h"

namespace rig::test {

namespace {

struct Seen {
    uint16_t failures;
    Failure last;
};

// The sink of the inner Check: the count shows whether one provocation reported more than once.
// The copied Failure still points at its texts, which are string literals in the rows and so
// outlive the call.
void keep(void* context, const Failure& failure) {
    auto* seen = static_cast<Seen*>(context);
    ++seen->failures;
    seen->last = failure;
}

// The longest line in the table, that of the long texts, takes 156 characters and a NUL; a smaller
// room would cut it and fail the row.
constexpr uint16_t LINE_SIZE = 160;

struct CheckCase {
    const char* name;
    void (*provoke)(Check& check);
    const char* line;  // nullptr: nothing is reported
};

constexpr CheckCase check_cases[] = {
    {"two numbers", [](Check& c) { c.equal(-5, 70000, "count"); }, "count: got -5, expected 70000"},
    {"a condition", [](Check& c) { c.truth(false, "flag"); }, "flag: does not hold"},
    {"bytes: the position and both bytes", [](Check& c) { c.bytes("abcd", "abXd", 4, "area"); },
     "area: at 2 got 63h, expected 58h"},
    {"bytes: the first difference only", [](Check& c) { c.bytes("\x80zz", "\x81yy", 3, "area"); },
     "area: at 0 got 80h, expected 81h"},
    {"texts: both, and the first difference", [](Check& c) { c.text("abc", "abd", "name"); },
     "name: got \"abc\", expected \"abd\"; at 2 got 63h, expected 64h"},
    {"texts: one shorter", [](Check& c) { c.text("ab", "abc", "name"); },
     "name: got \"ab\", expected \"abc\"; at 2 got 00h, expected 63h"},
    {"texts: unprintable bytes escaped", [](Check& c) { c.text("a\r\n\"\\\xFF", "a", "line"); },
     "line: got \"a\\x0D\\x0A\\\"\\\\\\xFF\", expected \"a\"; at 1 got 0Dh, expected 00h"},
    {"texts: a long one cut, the difference still shown",
     [](Check& c) {
         // The texts are 55 characters long and differ only in the last, at position 54. Both are
         // shown cut to the same 48 characters, so only the position and the bytes tell them
         // apart.
         c.text("0123456789012345678901234567890123456789012345678901234",
                "0123456789012345678901234567890123456789012345678901235", "long");
     },
     "long: got \"012345678901234567890123456789012345678901234567\"..., expected "
     "\"012345678901234567890123456789012345678901234567\"...; at 54 got 34h, expected 35h"},
    {"equal numbers", [](Check& c) { c.equal(3, 3, "count"); }, nullptr},
    {"a condition that holds", [](Check& c) { c.truth(true, "flag"); }, nullptr},
    {"equal bytes, the rest unlike", [](Check& c) { c.bytes("abcX", "abcY", 3, "area"); }, nullptr},
    {"no bytes", [](Check& c) { c.bytes("a", "b", 0, "area"); }, nullptr},
    {"equal texts", [](Check& c) { c.text("same", "same", "name"); }, nullptr},
    {"empty texts", [](Check& c) { c.text("", "", "name"); }, nullptr},
};

// Two Checks are at work: inner takes the provoked failure, while check judges the outcome, so an
// expected failure does not fail the row itself.
void run_check_case(const CheckCase& row, Check& check) {
    Seen seen{};
    Check inner(keep, &seen);
    row.provoke(inner);
    check.equal(seen.failures, row.line == nullptr ? 0 : 1, "failures reported");
    check.equal(inner.failed(), row.line != nullptr, "failed()");
    // Without a report, seen.last is still zero-filled and its `what` is null, which describe
    // would read through.
    if (row.line == nullptr || seen.failures == 0) return;
    char line[LINE_SIZE];
    describe(seen.last, line, LINE_SIZE);
    check.text(line, row.line, "the failure line");
}

}  // namespace

// A const at namespace scope is local to its source file unless declared extern, and a list of
// suites elsewhere could not name it.
extern const Suite check_suite = table_suite<check_cases, run_check_case>("checks");

// A line cut to its room: the NUL inside it, nothing written beyond.
namespace {

void cut_line(Check& check) {
    const Failure failure{Failure::Kind::number, "count", 123, 456, 0, nullptr, nullptr};
    char area[12];
    for (char& c : area) c = '#';
    // Room for 8 bytes leaves "count: " and the NUL at index 7, so area[8] must keep its '#'.
    describe(failure, area, 8);
    check.text(area, "count: ", "cut to seven characters");
    check.equal(area[8], '#', "the byte after the room");
    // With a size of 1 no character fits, and the NUL replaces the 'c' left by the call before.
    describe(failure, area, 1);
    check.equal(area[0], '\0', "room for the NUL alone");
}

constexpr Scenario line_scenarios[] = {
    {"a line cut to its room", cut_line},
};

}  // namespace

extern const Suite check_line_suite = scenario_suite<line_scenarios>("check lines");

}  // namespace rig::test
