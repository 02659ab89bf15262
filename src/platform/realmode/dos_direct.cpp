// The DOS calls of start-up and termination, raised with INT 21h directly.
#include "rig/platform/platform.h"

namespace rig::platform {

DirectResult dos_direct(uint16_t ax, uint16_t bx, uint16_t es) {
    uint8_t carry;
    // ES is restored: the compiler's string instructions rely on ES = DS.
    asm volatile(
        "pushw %%es\n\t"
        "movw %3, %%es\n\t"
        "int $0x21\n\t"
        "setc %2\n\t"
        "popw %%es"
        : "+a"(ax), "+b"(bx), "=qm"(carry)
        : "m"(es)
        : "cx", "dx", "si", "di", "cc", "memory");
    return {ax, bx, carry != 0};
}

[[noreturn]] void dos_exit(uint16_t ax, uint16_t dx) {
    asm volatile("int $0x21" : : "a"(ax), "d"(dx) : "memory");
    __builtin_unreachable();
}

uint16_t fpu_probe() {
    uint16_t control = 0;
    asm volatile("fninit\n\tfnstcw %0" : "+m"(control));
    return control;
}

}  // namespace rig::platform
