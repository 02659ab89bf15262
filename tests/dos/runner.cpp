// RUNNER.EXE: runs every shared table of cases inside DOS and ends its output with the
// line "DOS: N passed, N failed". Its exit status is 1 when a case failed.
#include "cases/case.h"
#include "rig/dos/handles.h"
#include "rig/runtime/process.h"

namespace {

constexpr int16_t OUTPUT = 1;

void print(const char* text) { rig::dos_write_string(OUTPUT, text); }

void print_number(int32_t value) {
    char digits[12];
    char* p = digits + sizeof digits;
    *--p = '\0';
    const bool negative = value < 0;
    auto magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    print(p);
}

struct Current {
    const rig::test::Suite* suite;
    uint16_t index;
};

// The stack lies in the data segment; a line of this size leaves most of it to the cases.
constexpr uint16_t LINE_SIZE = 200;

void report(void* context, const rig::test::Failure& failure) {
    const auto* current = static_cast<const Current*>(context);
    char line[LINE_SIZE];
    rig::test::describe(failure, line, LINE_SIZE);
    print("FAIL ");
    print(current->suite->name);
    print(" / ");
    print(current->suite->case_name(current->index));
    print(": ");
    print(line);
    print("\r\n");
}

}  // namespace

int16_t rig::main(int16_t, char**) {
    int32_t passed = 0;
    int32_t failed = 0;
    for (uint16_t s = 0; s < test::suite_count; ++s) {
        const test::Suite* suite = test::all_suites[s];
        for (uint16_t i = 0; i < suite->count; ++i) {
            Current current{suite, i};
            test::Check check(report, &current);
            suite->run(i, check);
            ++(check.failed() ? failed : passed);
        }
    }
    print("DOS: ");
    print_number(passed);
    print(" passed, ");
    print_number(failed);
    print(" failed\r\n");
    exit_process(failed == 0 ? 0 : 1);
}
