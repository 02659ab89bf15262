// count: how many lines a DOS text file holds, read from standard input.
//
//   count < LINES.TXT        prints "4 lines", ended by CR LF
//
// One source for both targets. Under DOS it is an MZ program, built with the DOS kit's
// toolchain file; on Linux rig::program boots an emulated PC and runs it from its start-up,
// with the host's standard input as handle 0. Either way, the process starts at rig::main.
#include <cstdint>

#include <rig/dos/error_number.h>
#include <rig/dos/text_line.h>
#include <rig/format/print.h>
#include <rig/platform/near.h>
#include <rig/runtime/process.h>

using namespace rig::literals;

int16_t rig::main(int16_t, char**) {
    // DOS is handed the buffer by a near pointer: it must lie in the data segment, which a
    // NearBuffer does on both targets (on Linux, on the emulated stack). read_text_line
    // takes one byte beyond the size it is given, for the NUL.
    rig::platform::NearBuffer<257> line;
    uint16_t lines = 0;
    for (;;) {
        if (rig::read_text_line(0, line.data(), 256) != nullptr) {
            ++lines;  // a line ended by CR (of CR LF) or a form feed
            continue;
        }
        if (rig::error_number == rig::NO_LINE_END) continue;  // a piece of a longer line
        if (rig::error_number == 0) break;                     // end of file, or Ctrl-Z
        rig::print_handle(2, "count: cannot read: error %D\n"_fmt, rig::error_number);
        rig::exit_program(1);
    }
    rig::print_handle(1, "%U lines\n"_fmt, lines);
    return 0;
}
