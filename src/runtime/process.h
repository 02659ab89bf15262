// Process facts recorded by the start-up, and the process's ways in and out.
#pragma once

#include <cstdint>


namespace rig {

extern uint16_t psp_segment;
extern uint16_t image_end_segment;
extern uint16_t program_paragraphs;   // PSP to the end of the image, as the block was cut
extern uint16_t image_block_segment;  // the image's own block, 0 when behind the PSP
extern uint16_t fpu_control_word;
extern uint16_t fpu_present;
extern uint8_t dos_major;
extern uint8_t dos_minor;
extern uint16_t use_dos_at_startup;

inline constexpr uint16_t COMMAND_TAIL_SIZE = 128;
inline constexpr uint16_t PROGRAM_NAME_SIZE = 10;
inline constexpr uint16_t MAX_WORDS = 40;

extern char command_tail[COMMAND_TAIL_SIZE];
extern char program_name[PROGRAM_NAME_SIZE];

// The program's own entry, called with argc = words + 1 and argv[0] the program's name.
int16_t main(int16_t argc, char** argv);

[[noreturn]] void program_entry(char* tail);

uint16_t split_words(uint16_t limit, char** vector, char* text, char separator);

char* own_program_name();
char* program_base_name(char* buffer, uint16_t environment_segment);

[[noreturn]] void exit_process(uint16_t status);
[[noreturn]] void exit_program(uint16_t status);
[[noreturn]] void stay_resident(uint16_t status);

}  // namespace rig
