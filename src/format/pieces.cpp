// A format text split into pieces at run time and run as a constant text's pieces are.
#include "rig/format/pieces.h"

#include "rig/format/format_state.h"
#include "rig/platform/platform.h"

namespace rig {

uint16_t format_by_pieces(uint16_t terminate, char* out, uint16_t* arguments) {
    const char* text = platform::near_pointer<const char>(arguments[0]);
    format_state.output_start = out;
    uint16_t* cursor = arguments + 1;
    char* next = out;
    if (text != nullptr) {  // a null format text is an empty one
        format_pieces::each_piece(text, [&](const format_pieces::Piece& piece) {
            next = format_pieces::run_piece(next, text, piece, cursor);
        });
    }
    format_state.argument_cursor = cursor;
    if (terminate != 0) *next = '\0';
    return static_cast<uint16_t>(next - out);
}

}  // namespace rig
