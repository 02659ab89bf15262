// HOSTINFO [delay] [ID...]: probes the host and prints its description, one line per fact,
// to handle 1. Each hexadecimal ID given is then tested on its own on the multiplex
// interrupt; the word "delay" waits delay (1) and prints how many ticks it took by
// read_ticks.
#pragma once

#include <cstdint>

namespace rig::tools {

// The program's main, apart from its entry so that a test can run it in the emulated PC.
int16_t host_info(int16_t argc, char** argv);

}  // namespace rig::tools
