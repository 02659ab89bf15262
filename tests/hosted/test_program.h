// The program the hosted tests run through the emulated loader: each test says what its
// main does.
#pragma once

#include <cstdint>

namespace rig::test {

using ProgramMain = int16_t (*)(int16_t argc, char** argv);

// Runs with the next programs the loader starts.
void set_program(ProgramMain program);

}  // namespace rig::test
