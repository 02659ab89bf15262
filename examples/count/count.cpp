// count: how many lines a DOS text file holds, read from standard input.
//
//   count < LINES.TXT        prints "4 lines", ended by CR LF
//
// One source for both targets. Under DOS it is an MZ program, built with the DOS kit's
// toolchain file; on Linux rig::program boots an emulated PC and runs it from its start-up,
// with the host's standard input as handle 0. Either way, the process starts at rig::main.
#include <cstdint>

#include "dos/error_number.h"
#include "dos/handles.h"
#include "format/print.h"
#include "platform/near.h"
#include "runtime/process.h"

using namespace rig::literals;

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char FORM_FEED = '\f';
constexpr char END_OF_TEXT = '\x1A';  // Ctrl-Z

}  // namespace

int16_t rig::main(int16_t, char**) {
    // DOS is handed the buffer by a near pointer: it must lie in the data segment, which a
    // NearBuffer does on both targets (on Linux, on the emulated stack).
    rig::platform::NearBuffer<512> buffer;
    uint16_t lines = 0;
    for (;;) {
        const int16_t got = rig::dos_read(0, buffer.data(), buffer.size());
        if (got < 0) {
            rig::print_handle(2, "count: cannot read: error %D\n"_fmt, rig::error_number);
            rig::exit_program(1);
        }
        // A line ends with CR (of CR LF) or a form feed; Ctrl-Z ends the text. A last line
        // without a line end is not counted, as a DOS line reader does not return it.
        bool ended = got == 0;
        for (int16_t i = 0; i < got && !ended; ++i) {
            const char byte = buffer.data()[i];
            if (byte == END_OF_TEXT) ended = true;
            if (byte == CARRIAGE_RETURN || byte == FORM_FEED) ++lines;
        }
        if (ended) break;
    }
    rig::print_handle(1, "%U lines\n"_fmt, lines);
    return 0;
}
