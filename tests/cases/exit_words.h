// The program behind the exit table (tests/commands/exits.txt): EXITS.EXE inside DOS, and
// the program the emulated loader runs on Linux.
#pragma once

#include <cstdint>

namespace rig::test {

// Words: "exit N", "program N", "resident N", "return N" or "report": ends the process
// through exit_process, exit_program or stay_resident with N, returns N from main, or
// reports module 3, message 34 through report_and_exit.
int16_t exit_by_words(int16_t argc, char** argv);

}  // namespace rig::test
