// PROBE.EXE CODE [WORDS...]: writes its name (argv[0]), a colon and its words to handle 2
// and ends with the exit code CODE. REDIR.EXE is tested with it, and the name the start-up
// finds: "PROBE" from the environment's program path, "C" on DOS 2.
#include "rig/dos/handles.h"
#include "rig/runtime/process.h"

int16_t rig::main(int16_t argc, char** argv) {
    dos_write_string(2, argv[0]);
    dos_write_string(2, ":");
    for (int16_t i = 1; i < argc; ++i) {
        dos_write_string(2, " ");
        dos_write_string(2, argv[i]);
    }
    dos_write_string(2, "\r\n");
    uint16_t code = 0;
    for (const char* p = argc > 1 ? argv[1] : ""; *p >= '0' && *p <= '9'; ++p) {
        code = static_cast<uint16_t>(code * 10 + (*p - '0'));
    }
    exit_process(code);
}
