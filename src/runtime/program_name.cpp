// The program's own name: the base name of the path DOS 3 and later put after the
// environment block's variables.
#include "platform/platform.h"
#include "runtime/process.h"

namespace rig {

namespace {

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;

void copy_text(char* destination, const char* source) {
    while ((*destination++ = *source++) != '\0') {
    }
}

bool ends_directory(uint8_t byte) { return byte == '\\' || byte == ':'; }

// The offset of the second of the two zero bytes that end the variables, or 0 when they do
// not meet within the segment.
uint16_t variables_end(uint16_t environment) {
    const FarPtr block = make_far(environment, 0);
    for (uint16_t zero = 0;; zero = static_cast<uint16_t>(zero + 2)) {
        zero = static_cast<uint16_t>(zero + platform::far_find(block.advanced(zero), 0, 0xFFFF - zero));
        if (zero == 0xFFFF) return 0;
        if (platform::far_read8(block.advanced(static_cast<uint16_t>(zero + 1))) == 0) return zero + 1;
        if (zero + 1 == 0xFFFF) return 0;
    }
}

}  // namespace

char* program_base_name(char* buffer, uint16_t environment) {
    copy_text(buffer, "C");
    if (dos_major < 3) return buffer;
    if (environment == 0) {
        copy_text(buffer, "COMMAND");
        return buffer;
    }
    const uint16_t end = variables_end(environment);
    if (end == 0) return buffer;
    FarPtr at = make_far(environment, end);
    at = at.advanced(1);  // past the second zero: the count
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
    const uint16_t environment = platform::far_read16(make_far(psp_segment, PSP_ENVIRONMENT));
    return program_base_name(program_name, environment);
}

}  // namespace rig
