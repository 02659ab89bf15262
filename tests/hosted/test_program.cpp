/*
 * Forwards rig::main to the function last stored by set_program; while none is stored, main
 * returns 0.
 */
#include "test_program.h"

#include "rig/runtime/process.h"

namespace rig::test {
namespace {
ProgramMain program_now = nullptr;
}  // namespace

void set_program(ProgramMain program) { program_now = program; }

}  // namespace rig::test

int16_t rig::main(int16_t argc, char** argv) {
    return test::program_now != nullptr ? test::program_now(argc, argv) : 0;
}
