// The program's own name: the base name of the path DOS 3 and later put after the
// environment block's variables.
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

namespace rig {

namespace {

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;

void copy_text(char* destination, const char* source) {
    while ((*destination++ = *source++) != '\0') {
    }
}

bool ends_directory(uint8_t byte) { return byte == '\\' || byte == ':'; }

}  // namespace

char* program_base_name(char* buffer, uint16_t environment) {
    copy_text(buffer, "C");
    if (dos_major < 3) return buffer;
    if (environment == 0) {
        copy_text(buffer, "COMMAND");
        return buffer;
    }
    // The variables end where two zero bytes meet, within the segment.
    const uint16_t end = platform::far_find_pair(make_far(environment, 0), 0, 0xFFFF);
    if (end == 0xFFFF) return buffer;
    FarPtr at = make_far(environment, static_cast<uint16_t>(end + 2));  // past both: the count
    if (platform::far_read16(at) == 0) return buffer;
    at = at.advanced(2);
    // The name starts after the path's last directory, which ends before offset FFFFh.
    uint16_t start = platform::far_find(at, 0, static_cast<uint16_t>(0xFFFF - at.offset));
    while (start > 0 && !ends_directory(platform::far_read8(at.advanced(static_cast<uint16_t>(start - 1))))) --start;
    FarPtr base = at.advanced(start);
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
