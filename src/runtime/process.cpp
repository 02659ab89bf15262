// The process facts: what the start-up records and the rest of the library reads.
#include "rig/runtime/process.h"

namespace rig {

uint16_t psp_segment = 0;
uint16_t image_end_segment = 0;
uint16_t fpu_control_word = 0;
uint16_t fpu_present = 0;
uint8_t dos_major = 0;
uint8_t dos_minor = 0;
uint16_t use_dos_at_startup = 1;
char command_tail[COMMAND_TAIL_SIZE] = {};
char program_name[PROGRAM_NAME_SIZE] = "C";

}  // namespace rig
