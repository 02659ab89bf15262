// program_entry: the DOS version, the program's name and the words of the command tail,
// then main, then the end of the process with status 0.
#include "rig/dos/register_block.h"
#include "rig/runtime/process.h"

namespace rig {

[[noreturn]] void program_entry(char* tail) {
    char* argv[MAX_WORDS + 1];
    if (use_dos_at_startup != 0) {
        sys_regs.ax_in = 0x3000;
        call_interrupt(0x21);
        dos_major = low_byte(sys_regs.ax_out);
        dos_minor = high_byte(sys_regs.ax_out);
        argv[0] = own_program_name();
    } else {
        argv[0] = const_cast<char*>("XX");
    }
    const uint16_t count = split_words(MAX_WORDS, argv + 1, tail, ' ');
    main(static_cast<int16_t>(count + 1), argv);
    exit_process(0);
}

}  // namespace rig
