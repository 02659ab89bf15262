// EXITS.EXE HOW N: ends the way the exit table names (see tests/cases/exit_words.h).
#include "cases/exit_words.h"
#include "rig/runtime/process.h"

int16_t rig::main(int16_t argc, char** argv) { return test::exit_by_words(argc, argv); }
