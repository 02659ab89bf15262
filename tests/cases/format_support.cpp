#include "cases/format_support.h"

#include "rig/format/format.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test::format_cases {

namespace {

constexpr uint16_t NEAR_AREA_SIZE = 2048;
// One word for the format pointer and at most four for an argument (binary64), so 13 words for
// three arguments.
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

// Names the same byte because a segment step is 16 bytes: shift 2 adds 2 to the segment and takes
// 32 off the offset. The near offset must be at least shift * 16, or the subtraction wraps.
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
                // Low word first: 0x00012345 goes in as 0x2345, then 0x0001.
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
                // 1.5 is 3FF8000000000000h as a binary64, again lowest word first.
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

const OutputLabels ENGINE_OUTPUT = {"bytes written", "output", "the NUL after the text",
                                    "nothing written after the text", "argument words taken"};
const OutputLabels SPLIT_OUTPUT = {"split: bytes written", "split: output", "split: the NUL after the text",
                                   "split: nothing written after the text", "split: argument words taken"};

void check_output(Check& check, uint16_t count, const char* expected, uint16_t expected_length, bool terminated,
                  const OutputLabels& labels) {
    check.equal(count, expected_length, labels.count);
    check.bytes(output_area, expected, expected_length, labels.text);
    uint16_t end = expected_length;
    if (terminated) check.equal(output_area[end++], 0, labels.nul);
    // Only one byte past the end is looked at: for 5 expected bytes with a NUL that is index 6,
    // without one index 5.
    check.equal(output_area[end], UNTOUCHED, labels.after);
}

void run_format_case(const FormatCase& c, Check& check) {
    const uint16_t length = text_length(c.expected);
    reset_near_area();
    uint16_t* list = argument_list(c.format, c.arguments);
    check_output(check, format_engine(1, c.newline_mode, fresh_output(), list), c.expected, length, true);
    if (c.newline_mode != 0) return;
    const auto engine_words = static_cast<int32_t>(format_state.argument_cursor - list);
    // D and Z leave a negative value's magnitude in the list: the pieces must leave the same.
    uint16_t left_by_engine[WORDS_SIZE];
    // Saved now because the next argument_list call rebuilds this same array.
    for (uint16_t i = 0; i < WORDS_SIZE; ++i) left_by_engine[i] = list[i];
    // Starting again from an empty area puts the texts at the same offsets, so the pointer words
    // of both runs can be compared byte for byte.
    reset_near_area();
    list = argument_list(c.format, c.arguments);
    check_output(check, format_by_pieces(1, fresh_output(), list), c.expected, length, true, SPLIT_OUTPUT);
    check.equal(static_cast<int32_t>(format_state.argument_cursor - list), engine_words, SPLIT_OUTPUT.words);
    check.bytes(list, left_by_engine, sizeof left_by_engine, "split: the argument words as the engine leaves them");
}

}  // namespace rig::test::format_cases
