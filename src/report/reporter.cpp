#include "rig/report/reporter.h"

#include "rig/dos/handles.h"
#include "rig/format/format.h"
#include "rig/report/catalogue.h"
#include "rig/runtime/process.h"
#include "rig/text/case.h"
#include "rig/text/char_class.h"
#include "rig/text/parse.h"

namespace rig {

char display_name[DISPLAY_NAME_SIZE] = {};

namespace {

using namespace literals;

constexpr int16_t ERROR_OUTPUT = 2;
// The bytes of the line besides the three texts: ": ", "? - " and CR LF, or ": - " and CR LF.
constexpr uint16_t LINE_LIMIT = REPORT_LINE_SIZE - 1;
constexpr uint16_t FIXED_WITH_MODULE = 8;
constexpr uint16_t FIXED_WITHOUT_MODULE = 6;

// The length of the text, counting no further than `limit`.
uint16_t length_within(const char* text, uint16_t limit) {
    uint16_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

// As much of the text as the room left holds; the room shrinks by what it takes.
uint16_t take(const char* text, uint16_t& room) {
    const uint16_t length = length_within(text, room);
    room = static_cast<uint16_t>(room - length);
    return length;
}

// The text as it stands when the line has room for all of it, else its first `length`
// characters copied to `into`.
const char* fitted(const char* text, uint16_t length, char* into) {
    if (text[length] == '\0') return text;
    for (uint16_t i = 0; i < length; ++i) into[i] = text[i];
    into[length] = '\0';
    return into;
}

}  // namespace

void set_display_name(const char* word) {
    const uint16_t length = length_within(word, DISPLAY_NAME_SIZE - 1);
    for (uint16_t i = 0; i < length; ++i) display_name[i] = word[i];
    display_name[length] = '\0';
    str_lower(make_far(platform::data_segment(), platform::near_offset(display_name)));
    if (has_class(display_name[0], CC_LOWER)) display_name[0] = static_cast<char>(display_name[0] - 0x20);
}

int16_t report_message(const char* module, const char* message) {
    platform::NearBuffer<REPORT_LINE_SIZE> line;
    platform::NearBuffer<REPORT_LINE_SIZE> cut;  // the texts shortened, for a line too long
    const uint16_t name = length_within(display_name, DISPLAY_NAME_SIZE - 1);
    uint16_t length;
    if (module[0] != '\0') {
        uint16_t room = static_cast<uint16_t>(LINE_LIMIT - FIXED_WITH_MODULE - name);
        const uint16_t module_part = take(module, room);
        const uint16_t message_part = take(message, room);
        length = format_string(line.data(), "%s: %s? - %s\r\n"_fmt, display_name, fitted(module, module_part, cut.data()),
                               fitted(message, message_part, cut.data() + module_part + 1));
    } else {
        uint16_t room = static_cast<uint16_t>(LINE_LIMIT - FIXED_WITHOUT_MODULE - name);
        const uint16_t message_part = take(message, room);
        length = format_string(line.data(), "%s: - %s\r\n"_fmt, display_name, fitted(message, message_part, cut.data()));
    }
    return dos_write(ERROR_OUTPUT, line.data(), length);
}

[[noreturn]] void report_and_exit(const char* module, const char* message) {
    report_message(module, message);
    exit_program(1);
}

int16_t report_command(int16_t argc, char** argv) {
    set_display_name(product_word);
    int16_t module = argc >= 2 ? parse_decimal(argv[1]) : MODULE_NONE;
    int16_t message = argc >= 3 ? parse_decimal(argv[2]) : MESSAGE_UNKNOWN;
    if (module < 0 || module >= MODULE_ROWS) module = MODULE_NONE;
    if (message < 0 || message >= MESSAGE_ROWS) message = MESSAGE_UNKNOWN;
    report_message(module_names[module], message_texts[message]);
    return 0;
}

}  // namespace rig
