// The format engine and its buffer entry points.
//
//   char line[80];
//   using namespace rig::literals;
//   rig::format_string(line, "%s: %5D\r\n"_fmt, name, int16_t{42});
//
// A constant format text ("..."_fmt or rig::format_text<"...">) is checked at compile
// time: the arguments must fit its directives in number and kind, or the call does not
// compile. A format text built at run time (a const char* in the data segment) is taken
// unchecked. Arguments are fixed-width only: uint16_t/int16_t, uint32_t/int32_t, char,
// near texts (const char* in the data segment), FarPtr and double. The caller's buffer
// must hold everything the directives produce, plus the NUL for format_string.
#pragma once

#include <cstdint>

#include "rig/format/arguments.h"
#include "rig/format/format_state.h"
#include "rig/format/pieces.h"

namespace rig {

// Formats the argument list (word 0 the format text) into `out` and returns the bytes
// written. `terminate`: nonzero writes a NUL after them, not counted. `newline_mode`: 0 no
// translation; 1 every line feed becomes CR LF; other values only those of %C, %S, %M, %V.
uint16_t format_engine(uint16_t terminate, uint16_t newline_mode, char* out, uint16_t* arguments);

// The float hook: the text for %F. This system's returns "***" whatever it is given.
const char* float_formatter(double value, int16_t width, int16_t precision);

// A constant text, split at compile time: what format_engine(terminate, 0, ...) does.
template <platform::FixedText Text, class... Args>
uint16_t format_constant(uint16_t terminate, char* buffer, Args... args) {
    // Word 0 is the format text for the engine, which is not called with this list: the
    // pieces start at word 1, so the text's offset is not worked out.
    ArgumentList<Args...> list(nullptr, args...);
    format_state.output_start = buffer;
    // The cursor stays a local unless a conversion of the engine's needs it: a text of plain
    // numbers then takes its values straight from the arguments.
    uint16_t* cursor = list.words + 1;
    char* end = format_pieces::run_pieces<Text, 0>(buffer, cursor);
    if (terminate != 0) *end = '\0';
    return static_cast<uint16_t>(end - buffer);
}

template <platform::FixedText Text, class... Args>
    requires ArgumentsFit<Text, Args...>
uint16_t format_string(char* buffer, FormatText<Text>, Args... args) {
    return format_constant<Text>(1, buffer, args...);
}

template <class... Args>
    requires(FormatArgument<Args> && ...)
uint16_t format_string(char* buffer, const char* format, Args... args) {
    ArgumentList<Args...> list(format, args...);
    return format_engine(1, 0, buffer, list.words);
}

template <platform::FixedText Text, class... Args>
    requires ArgumentsFit<Text, Args...>
uint16_t format_bytes(char* buffer, FormatText<Text>, Args... args) {
    return format_constant<Text>(0, buffer, args...);
}

template <class... Args>
    requires(FormatArgument<Args> && ...)
uint16_t format_bytes(char* buffer, const char* format, Args... args) {
    ArgumentList<Args...> list(format, args...);
    return format_engine(0, 0, buffer, list.words);
}

}  // namespace rig
