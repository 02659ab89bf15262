// program_entry: the DOS version, the program's name and the words of the command tail,
// then main, then the end of the process with status 0.
#include "dos/register_block.h"
#include "platform/near.h"
#include "platform/platform.h"
#include "runtime/process.h"

namespace rig {

RIG_NEAR uint8_t dos_major = 0;
RIG_NEAR uint8_t dos_minor = 0;
RIG_NEAR uint16_t use_dos_at_startup = 1;
RIG_NEAR char program_name[PROGRAM_NAME_SIZE] = "C";

namespace {

RIG_NEAR_CONST const char no_dos_name[] = "XX";
RIG_NEAR_CONST const char command_name[] = "COMMAND";

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;

void copy_text(char* destination, const char* source) {
    while ((*destination++ = *source++) != '\0') {
    }
}

bool ends_directory(uint8_t byte) { return byte == '\\' || byte == ':'; }

}  // namespace

uint16_t split_words(uint16_t limit, char** vector, char* text, char separator) {
    uint16_t count = 0;
    bool after_separator = true;
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == separator) {
            if (!after_separator) {
                after_separator = true;
                *p = '\0';
            }
        } else if (after_separator) {
            if (count == limit) return count;
            vector[count++] = p;
            after_separator = false;
        }
    }
    return count;
}

char* program_base_name(char* buffer, uint16_t environment) {
    copy_text(buffer, "C");
    if (dos_major < 3) return buffer;
    if (environment == 0) {
        copy_text(buffer, command_name);
        return buffer;
    }
    FarPtr at{0, environment};
    // The variables end where two zero bytes meet; the offset stays inside the segment.
    while (platform::far_read16(at) != 0) {
        if (at.offset == 0xFFFE) return buffer;
        at = at.advanced(1);
    }
    at = at.advanced(2);
    if (platform::far_read16(at) == 0) return buffer;
    at = at.advanced(2);
    FarPtr base = at;
    for (FarPtr p = at; platform::far_read8(p) != 0 && p.offset != 0xFFFF; p = p.advanced(1)) {
        if (ends_directory(platform::far_read8(p))) base = p.advanced(1);
    }
    uint16_t length = 0;
    for (uint8_t c; (c = platform::far_read8(base)) != 0 && c != '.' && length < PROGRAM_NAME_SIZE - 1;
         base = base.advanced(1)) {
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return buffer;
}

char* own_program_name() {
    const uint16_t environment = platform::far_read16({PSP_ENVIRONMENT, psp_segment});
    return program_base_name(program_name, environment);
}

[[noreturn]] void program_entry(char* tail) {
    char* argv[MAX_WORDS + 1];
    if (use_dos_at_startup != 0) {
        sys_regs.ax_in = 0x3000;
        call_interrupt(0x21);
        dos_major = low_byte(sys_regs.ax_out);
        dos_minor = high_byte(sys_regs.ax_out);
        argv[0] = own_program_name();
    } else {
        argv[0] = const_cast<char*>(no_dos_name);
    }
    const uint16_t count = split_words(MAX_WORDS, argv + 1, tail, ' ');
    main(static_cast<int16_t>(count + 1), argv);
    exit_process(0);
}

}  // namespace rig
