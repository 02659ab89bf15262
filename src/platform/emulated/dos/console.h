// A terminal read as DOS reads its console: a line typed ends in CR LF. A Linux terminal
// hands over a line ended by LF (in its line mode), CR (raw, or with CR kept) or CR LF;
// each of these reads as one CR LF, so a reader that ends lines at CR sees every line as
// soon as it is typed.
#pragma once

#include <cstdint>

namespace rig::emulated::dos {

// What the line ends of a terminal need to know across reads: an LF that follows the CR
// of the read before belongs to that CR's pair.
struct ConsoleInput {
    bool after_cr;
};

// The `count` bytes read from a terminal, with their line ends made CR LF, into `into`,
// which holds 2 * count bytes; returns how many were made.
uint32_t console_bytes(ConsoleInput& input, const uint8_t* from, uint32_t count, uint8_t* into);

}  // namespace rig::emulated::dos
