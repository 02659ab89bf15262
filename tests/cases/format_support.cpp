#include "cases/format_support.h"

#include "format/format.h"
#include "platform/near.h"
#include "platform/platform.h"

namespace rig::test::format_cases {

namespace {

constexpr uint16_t NEAR_AREA_SIZE = 2048;
constexpr uint16_t WORDS_SIZE = 1 + 4 * ROW_ARGUMENTS;

RIG_NEAR char near_area[NEAR_AREA_SIZE];
uint16_t near_used = 0;
uint16_t words[WORDS_SIZE];
char output_area[OUTPUT_SIZE];

char* near_take(uint16_t count) {
    if (near_used + count > NEAR_AREA_SIZE) return nullptr;
    char* at = near_area + near_used;
    near_used = static_cast<uint16_t>(near_used + count);
    return at;
}

}  // namespace

void reset_near_area() { near_used = 0; }

char* near_bytes(const char* bytes, uint16_t count) {
    char* at = near_take(static_cast<uint16_t>(count + 1));
    for (uint16_t i = 0; i < count; ++i) at[i] = bytes[i];
    at[count] = '\0';
    return at;
}

char* near_copy(const char* text) { return near_bytes(text, text_length(text)); }

char* near_fill(char c, uint16_t count) {
    char* at = near_take(static_cast<uint16_t>(count + 1));
    for (uint16_t i = 0; i < count; ++i) at[i] = c;
    at[count] = '\0';
    return at;
}

FarPtr far_to(const char* near, uint16_t shift) {
    return make_far(static_cast<uint16_t>(platform::data_segment() + shift), static_cast<uint16_t>(platform::near_offset(near) - shift * 16u));
}

uint16_t* argument_list(const char* format, const Args& a) {
    uint16_t n = 0;
    words[n++] = platform::near_offset(near_copy(format));
    for (uint8_t i = 0; i < a.count; ++i) {
        const Arg& arg = a.items[i];
        switch (arg.kind) {
            case ArgKind::word: words[n++] = static_cast<uint16_t>(arg.value); break;
            case ArgKind::long_word:
                words[n++] = static_cast<uint16_t>(arg.value);
                words[n++] = static_cast<uint16_t>(arg.value >> 16);
                break;
            case ArgKind::near_text: words[n++] = platform::near_offset(near_copy(arg.text)); break;
            case ArgKind::far_text: {
                const FarPtr far = far_to(near_copy(arg.text));
                words[n++] = far.offset;
                words[n++] = far.segment;
                break;
            }
            case ArgKind::binary64:
                words[n++] = 0;
                words[n++] = 0;
                words[n++] = 0;
                words[n++] = 0x3FF8;
                break;
        }
    }
    return words;
}

char* fresh_output() {
    for (char& c : output_area) c = UNTOUCHED;
    return output_area;
}

char* output() { return output_area; }

uint16_t text_length(const char* text) {
    uint16_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

void check_output(Check& check, uint16_t count, const char* expected, uint16_t expected_length, bool terminated) {
    check.equal(count, expected_length, "bytes written");
    check.bytes(output_area, expected, expected_length, "output");
    uint16_t end = expected_length;
    if (terminated) check.equal(output_area[end++], 0, "the NUL after the text");
    check.equal(output_area[end], UNTOUCHED, "nothing written after the text");
}

void run_format_case(const FormatCase& c, Check& check) {
    reset_near_area();
    uint16_t* list = argument_list(c.format, c.arguments);
    const uint16_t count = format_engine(1, c.newline_mode, fresh_output(), list);
    check_output(check, count, c.expected, text_length(c.expected), true);
}

}  // namespace rig::test::format_cases
