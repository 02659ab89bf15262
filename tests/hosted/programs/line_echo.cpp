// line_echo: each line read from handle 0 written back to handle 1 after a "[", for the
// tests of a terminal on handle 0 (emulated_terminal_test.cpp). A test program only.
#include <cstdint>

#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/text_line.h"
#include "rig/platform/near.h"
#include "rig/runtime/process.h"

int16_t rig::main(int16_t, char**) {
    rig::platform::NearBuffer<129> line;
    for (;;) {
        if (rig::read_text_line(0, line.data(), 128) == nullptr) {
            if (rig::error_number == rig::NO_LINE_END) continue;
            return rig::error_number;  // 0 at the end of the text
        }
        rig::dos_write_string(1, rig::platform::near_text<"[">());
        rig::dos_write_string(1, line.data());
    }
}
