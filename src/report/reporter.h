// The reporter: one line naming the product, the module and the message, on handle 2.
#pragma once

#include <cstdint>

namespace rig {

inline constexpr uint16_t DISPLAY_NAME_SIZE = 80;
inline constexpr uint16_t REPORT_LINE_SIZE = 128;

// The product word as shown: first character upper case, the rest lower case.
extern char display_name[DISPLAY_NAME_SIZE];

// Takes at most 79 characters of the word; a longer word is cut there.
void set_display_name(const char* word);

// Writes "name: module? - message" (or "name: - message" for an empty module) and CR LF
// to handle 2. Both texts lie in the data segment. A line that would pass 127 bytes has its
// message cut, then its module, so that it still ends in CR LF. Returns the bytes written,
// or -1 with error_number set.
int16_t report_message(const char* module, const char* message);

// Reports, then ends the process with status 1.
[[noreturn]] void report_and_exit(const char* module, const char* message);

// The command: module and message numbers from the first two words; every input gives one
// line. Its result is not used: the process ends with status 0.
int16_t report_command(int16_t argc, char** argv);

}  // namespace rig
