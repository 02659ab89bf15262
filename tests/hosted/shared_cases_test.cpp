// The shared tables of cases, one GoogleTest case per row, each on a fresh emulated PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "cases/case.h"
#include "failures_to_gtest.h"
#include "machine.h"

namespace rig::test {
namespace {

struct Row {
    const Suite* suite;
    uint16_t index;
};

std::vector<Row> all_rows() {
    std::vector<Row> rows;
    for (uint16_t s = 0; s < suite_count; ++s) {
        for (uint16_t i = 0; i < all_suites[s]->count; ++i) rows.push_back({all_suites[s], i});
    }
    return rows;
}

std::string row_name(const testing::TestParamInfo<Row>& info) {
    // Two rows' names may meet once sanitised: the index keeps them apart.
    const Suite& suite = *info.param.suite;
    return test_name(std::string(suite.name) + "_" + suite.case_name(info.param.index)) + "_" + std::to_string(info.index);
}

class SharedCases : public testing::TestWithParam<Row> {};

TEST_P(SharedCases, Holds) {
    TestMachine machine;
    Check check(to_gtest, nullptr);
    GetParam().suite->run(GetParam().index, check);
    EXPECT_FALSE(check.failed());
}

INSTANTIATE_TEST_SUITE_P(Table, SharedCases, testing::ValuesIn(all_rows()), row_name);

}  // namespace
}  // namespace rig::test
