/*
 * Pairs the code segment with the 16-bit offset of an externally linked routine, giving far
 * pointers to routines chosen by the zero flag wanted or to the BX one.
 */
#include "cases/test_routines.h"

#include "rig/platform/platform.h"

// Declared as arrays because only their addresses are used.
extern "C" char rig_zero_set_routine[];
extern "C" char rig_zero_clear_routine[];

namespace rig::test {

FarPtr zero_flag_routine(bool zero_flag) {
    const char* routine = zero_flag ? rig_zero_set_routine : rig_zero_clear_routine;
    return make_far(platform::code_segment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(routine)));
}

}  // namespace rig::test

extern "C" char rig_echo_bx_routine[];

namespace rig::test {

FarPtr echo_bx_routine() {
    return make_far(platform::code_segment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(rig_echo_bx_routine)));
}

}  // namespace rig::test
