// The print front ends: format into print_buffer and write the text to a DOS handle.
//
//   rig::print_handle(2, "%s: %D\n"_fmt, name, int16_t{7});
//
// Arguments as for format_string. Line feeds are translated by console_newline_mode.
// A text longer than print_buffer goes out in several writes of at most its size, so no
// byte is lost and nothing is written beyond it; a text that fits goes in one write.
#pragma once

#include <cstdint>

#include "rig/format/arguments.h"

namespace rig {

inline constexpr uint16_t PRINT_BUFFER_SIZE = 524;

// The engine's newline_mode for both front ends: 1 translates every line feed, 0 none,
// other values only those of %C, %S, %M and %V. 1 at start.
extern int16_t console_newline_mode;

extern char print_buffer[PRINT_BUFFER_SIZE];

// Formats the argument list to `handle`. Returns the bytes written, or -1 when the first
// write failed (error_number tells why). After a failed or short write nothing more is
// written and the bytes written so far are returned; a total past 32767 returns 32767.
int16_t print_arguments(int16_t handle, uint16_t* arguments);

template <platform::FixedText Text, class... Args>
    requires ArgumentsFit<Text, Args...>
int16_t print_handle(int16_t handle, FormatText<Text>, Args... args) {
    ArgumentList<Args...> list(FormatText<Text>::text(), args...);
    return print_arguments(handle, list.words);
}

template <class... Args>
    requires(FormatArgument<Args> && ...)
int16_t print_handle(int16_t handle, const char* format, Args... args) {
    ArgumentList<Args...> list(format, args...);
    return print_arguments(handle, list.words);
}

template <platform::FixedText Text, class... Args>
    requires ArgumentsFit<Text, Args...>
int16_t print_console(FormatText<Text> format, Args... args) {
    return print_handle(1, format, args...);
}

template <class... Args>
    requires(FormatArgument<Args> && ...)
int16_t print_console(const char* format, Args... args) {
    return print_handle(1, format, args...);
}

}  // namespace rig
