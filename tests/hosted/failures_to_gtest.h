// A shared table's failures as GoogleTest failures of the case that runs the row.
#pragma once

#include <gtest/gtest.h>

#include "cases/case.h"

namespace rig::test {

// The tables' failure callback (context unused).
inline void to_gtest(void*, const Failure& failure) {
    char line[256];
    describe(failure, line, sizeof line);
    ADD_FAILURE() << line;
}

}  // namespace rig::test
