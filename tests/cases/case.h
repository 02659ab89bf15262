// Tables of cases shared by the two test legs: GoogleTest runs them on Linux over the
// emulated PC, and RUNNER.EXE runs the same tables inside DOS. A case reports mismatches
// through Check; each leg decides how to show them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rig::test {

// What a failed check saw. `number`: two values; `truth`: a condition that did not hold;
// `bytes` and `text`: the first position where two areas differ and the byte found at it
// in each (for texts, the texts too).
struct Failure {
    enum class Kind : uint8_t { number, truth, bytes, text };
    Kind kind;
    const char* what;
    int32_t actual;
    int32_t expected;
    uint16_t position;
    const char* actual_text;
    const char* expected_text;
};

// The failure as one line, cut to fit `size` bytes with its NUL. Freestanding, so that
// both legs print the same line.
void describe(const Failure& failure, char* line, uint16_t size);

class Check {
public:
    using Sink = void (*)(void* context, const Failure& failure);

    Check(Sink sink, void* context) : sink_(sink), context_(context) {}

    void equal(int32_t actual, int32_t expected, const char* what) {
        if (actual != expected) fail({Failure::Kind::number, what, actual, expected, 0, nullptr, nullptr});
    }
    void truth(bool holds, const char* what) {
        if (!holds) fail({Failure::Kind::truth, what, 0, 1, 0, nullptr, nullptr});
    }
    // The first `count` bytes of two areas; reports the first position that differs.
    void bytes(const void* actual, const void* expected, uint16_t count, const char* what);
    // Two NUL-terminated texts.
    void text(const char* actual, const char* expected, const char* what);

    bool failed() const { return failed_; }

private:
    void fail(const Failure& failure) {
        failed_ = true;
        sink_(context_, failure);
    }

    Sink sink_;
    void* context_;
    bool failed_ = false;
};

struct Suite {
    const char* name;
    uint16_t count;
    const char* (*case_name)(uint16_t index);
    void (*run)(uint16_t index, Check& check);
};

// A suite over a table whose rows have a `name` field, run one row at a time by `Run`.
template <auto& Table, auto Run>
constexpr Suite table_suite(const char* name) {
    return {name, static_cast<uint16_t>(sizeof(Table) / sizeof(Table[0])),
            [](uint16_t i) { return Table[i].name; },
            [](uint16_t i, Check& check) { Run(Table[i], check); }};
}

// A named check of its own: for behaviours that do not fit one row of inputs.
struct Scenario {
    const char* name;
    void (*run)(Check& check);
};

template <auto& Table>
constexpr Suite scenario_suite(const char* name) {
    return table_suite<Table, [](const Scenario& s, Check& check) { s.run(check); }>(name);
}

extern const Suite* const all_suites[];
extern const uint16_t suite_count;

}  // namespace rig::test
