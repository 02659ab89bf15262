// PROBE.EXE CODE [WORDS...]: writes "probe:" and its command tail to handle 2 and ends with
// the exit code CODE. REDIR.EXE is tested with it.
#include "dos/handles.h"
#include "runtime/process.h"

int16_t rig::main(int16_t argc, char** argv) {
    dos_write_string(2, "probe:");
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
