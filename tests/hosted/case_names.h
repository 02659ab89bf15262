// GoogleTest names for the cases of a parameterised suite, from the names its rows carry.
// A name may hold only [A-Za-z0-9_]: every other byte becomes '_'. GoogleTest stops at a
// name that repeats within a suite, so a table whose names can meet once sanitised adds
// something of its own (the row's index) to keep them apart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace rig::test {

std::string test_name(std::string_view text);

// The name generator of a table whose rows have a `name` field.
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return test_name(info.param.name);
    }
};

}  // namespace rig::test
