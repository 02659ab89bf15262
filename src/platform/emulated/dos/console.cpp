/*
 * Rewrites line ends byte by byte as CR LF, with one flag carried from call to call.
 */
#include "rig/platform/emulated/dos/console.h"

namespace rig::emulated::dos {

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

}  // namespace

uint32_t console_bytes(ConsoleInput& input, const uint8_t* from, uint32_t count, uint8_t* into) {
    uint32_t made = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = from[i];
        // Tested before the flag takes this byte's value; CR LF LF makes two pairs, since the
        // skipped LF clears it.
        const bool pair_end = byte == LF && input.after_cr;
        input.after_cr = byte == CR;
        if (pair_end) continue;  // made already, with the CR
        if (byte == CR || byte == LF) {
            into[made++] = CR;
            into[made++] = LF;
        } else {
            into[made++] = byte;
        }
    }
    return made;
}

}  // namespace rig::emulated::dos
