// %F: the double goes to the float hook, whose text is taken like a string's.
#include "rig/format/conversions.h"
#include "rig/format/format.h"
#include "rig/format/format_state.h"

namespace rig {

const char* float_formatter(double, int16_t, int16_t) { return "***"; }

void convert_float() {
    FormatState& s = format_state;
    s.float_taken = true;
    s.numeric = false;
    s.float_position = s.argument_cursor;
    double value;
    __builtin_memcpy(&value, s.float_position, sizeof value);
    const char* text = float_formatter(value, s.width, s.precision);
    if (text == nullptr) return;
    // A hook's text longer than a conversion text is cut there.
    uint16_t taken = 0;
    for (; taken < CONVERSION_SIZE - 1 && text[taken] != '\0'; ++taken) append_conversion(text[taken]);
    reduce_width(taken);
}

}  // namespace rig
