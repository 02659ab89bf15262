// The engine's entry points, its limits, and the cases a row of the tables cannot hold.
#include "cases/format_support.h"
#include "rig/format/format.h"
#include "rig/format/grammar.h"
#include "rig/format/numeric.h"
#include "rig/format/pieces.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"
#include "rig/text/char_class.h"

namespace rig::test {

namespace {

using namespace format_cases;
using namespace rig::literals;

// Where format_by_pieces writes in the output area, behind what the engine writes.
constexpr uint16_t SPLIT_AT = OUTPUT_SIZE / 2;

// Runs the engine on `format` (placed in the data segment) over `list`'s words. In newline
// mode 0 the same text and words go through format_by_pieces first, which must write the
// engine's bytes, take its words and leave them as it does.
template <uint16_t N>
uint16_t engine(Check& check, uint16_t terminate, uint16_t newline_mode, const char* format, uint16_t (&list)[N]) {
    list[0] = platform::near_offset(near_copy(format));
    char* out = fresh_output();
    if (newline_mode != 0) return format_engine(terminate, newline_mode, out, list);
    uint16_t words[N];
    for (uint16_t i = 0; i < N; ++i) words[i] = list[i];  // D and Z change a negative value
    const uint16_t split_count = format_by_pieces(terminate, out + SPLIT_AT, list);
    const uint16_t* split_cursor = format_state.argument_cursor;
    uint16_t left_by_split[N];
    for (uint16_t i = 0; i < N; ++i) {
        left_by_split[i] = list[i];
        list[i] = words[i];
    }
    const uint16_t count = format_engine(terminate, newline_mode, out, list);
    check.equal(split_count, count, SPLIT_OUTPUT.count);
    check.equal(static_cast<int32_t>(split_cursor - list), static_cast<int32_t>(format_state.argument_cursor - list),
                SPLIT_OUTPUT.words);
    check.bytes(left_by_split, list, sizeof list, "split: the argument words as the engine leaves them");
    check.bytes(out + SPLIT_AT, out, static_cast<uint16_t>(count + terminate + 1), SPLIT_OUTPUT.text);
    return count;
}

void string_result_has_its_nul(Check& check) {
    const uint16_t count = format_string(fresh_output(), "ab%Dc"_fmt, int16_t{7});
    check_output(check, count, "ab7c", 4, true);
}

void bytes_result_has_none(Check& check) {
    const uint16_t count = format_bytes(fresh_output(), "ab%Dc"_fmt, int16_t{7});
    check_output(check, count, "ab7c", 4, false);
}

void empty_format_writes_its_nul(Check& check) {
    check_output(check, format_string(fresh_output(), ""_fmt), "", 0, true);
    check_output(check, format_bytes(fresh_output(), ""_fmt), "", 0, false);
}

// Every kind of argument, laid out by the entry point as the engine reads it.
void entry_points_lay_out_words(Check& check) {
    reset_near_area();
    const char* near = near_copy("near");
    const FarPtr far = far_to(near_copy("far"));
    const uint16_t count = format_string(
        fresh_output(), "%D %U %LD %LU %C %S %LS %F %X %Z|%S|%V"_fmt, int16_t{-5}, uint16_t{65535},
        int32_t{-100000}, uint32_t{4000000000u}, 'c', near, far, 1.5, uint16_t{0xBEEF}, int16_t{0}, nullptr,
        static_cast<const char*>(near_copy("\2ab")));
    const char expected[] = "-5 65535 -100000 4000000000 c near far *** BEEF ||ab";
    check_output(check, count, expected, sizeof expected - 1, true);
}

void format_text_variable_works(Check& check) {
    const uint16_t count = format_string(fresh_output(), format_text<"[%5D]">, int16_t{42});
    check_output(check, count, "[   42]", 7, true);
}

// A format text built at run time is taken unchecked.
void run_time_format(Check& check) {
    reset_near_area();
    char* format = near_copy("%S=%LX");
    format[5] = 'D';  // "%S=%LD"
    const uint16_t count = format_string(fresh_output(), format, near_copy("n"), int32_t{-7});
    check_output(check, count, "n=-7", 4, true);
}

void string_default_limit(Check& check) {
    reset_near_area();
    uint16_t list[2] = {0, platform::near_offset(near_fill('x', 600))};
    const uint16_t count = engine(check, 1, 0, "%S", list);
    check.equal(count, STRING_LIMIT, "the first 513 characters");
    check.equal(output()[0], 'x', "first");
    check.equal(output()[512], 'x', "513th");
    check.equal(output()[513], 0, "then the NUL");
}

// A precision above 513 still takes at most 513 characters: the conversion text's room.
void string_precision_beyond_limit(Check& check) {
    reset_near_area();
    uint16_t list[2] = {0, platform::near_offset(near_fill('x', 600))};
    check.equal(engine(check, 1, 0, "%.600S", list), STRING_LIMIT, "precision 600 takes 513");
}

// The carriage returns of translation have room of their own: nothing is lost.
void translated_string_keeps_every_line_feed(Check& check) {
    reset_near_area();
    uint16_t list[2] = {0, platform::near_offset(near_fill('\n', 600))};
    const uint16_t count = engine(check, 1, 1, "%S|", list);
    check.equal(count, 2 * STRING_LIMIT + 1, "513 line feeds, each with its CR, and the bar");
    check.equal(output()[0], '\r', "CR first");
    check.equal(output()[1], '\n', "then LF");
    check.equal(output()[2 * STRING_LIMIT - 1], '\n', "last LF");
    check.equal(output()[2 * STRING_LIMIT], '|', "the bar");
}

void counted_string_length_is_unsigned(Check& check) {
    reset_near_area();
    char* text = near_fill('y', 0x91);
    text[0] = '\x90';
    uint16_t list[2] = {0, platform::near_offset(text)};
    check.equal(engine(check, 1, 0, "%V|", list), 0x91, "144 bytes and the bar");
    check.equal(output()[0x8F], 'y', "last byte");
    check.equal(output()[0x90], '|', "bar after them");
}

// A NUL inside a counted string counts toward the width but ends the visible text.
void counted_string_with_a_nul(Check& check) {
    reset_near_area();
    uint16_t list[2] = {0, platform::near_offset(near_bytes("\4a\0bc", 5))};
    const uint16_t count = engine(check, 1, 0, "%6V|", list);
    check_output(check, count, "  a|", 4, true);
}

// The same bytes through another segment:offset pair.
void far_string_uses_the_segment(Check& check) {
    reset_near_area();
    const char* text = near_copy("abc");
    const FarPtr far = far_to(text, 3);
    uint16_t list[3] = {0, far.offset, far.segment};
    check_output(check, engine(check, 1, 0, "%LS", list), "abc", 3, true);
}

// Fixed point with a precision too large for the conversion text: the fraction is cut
// at 513 characters, the sign kept.
void fixed_point_cut_at_513(Check& check) {
    reset_near_area();
    uint16_t list[3] = {0, 5, 0};
    check.equal(engine(check, 1, 0, "%.32767D", list), 513, "precision 32767: 513 characters");
    check.equal(output()[0], '0', "0 before the point");
    check.equal(output()[1], '.', "the point");
    check.equal(output()[512], '0', "only zeros fit");

    list[1] = static_cast<uint16_t>(-5);
    check.equal(engine(check, 1, 0, "%.600D", list), 513, "negative: 513 characters");
    check.equal(output()[0], '-', "the sign first");
    check.equal(output()[3], '0', "then zeros");

    list[1] = static_cast<uint16_t>(-5);
    list[2] = 0xFFFF;
    check.equal(engine(check, 1, 0, "%.600TD", list), 513, "trailing sign: 513 characters");
    check.equal(output()[512], '-', "the trailing sign kept");

    list[1] = 123;
    check.equal(engine(check, 1, 0, "%.511D", list), 513, "exactly 513: whole");
    check.bytes(output() + 510, "123", 3, "all digits");
    check.equal(engine(check, 1, 0, "%.512D", list), 513, "one more: cut");
    check.bytes(output() + 510, "012", 3, "the last digit cut");
}

// Every code the grammar tests, the character class table answers the same.
void grammar_agrees_with_the_class_table(Check& check) {
    for (uint16_t code = 0; code < 256; ++code) {
        const auto c = static_cast<char>(code);
        check.equal(format_grammar::PlainClasses::digit(c), has_class(c, CC_DIGIT), "digit");
        check.equal(format_grammar::PlainClasses::lower(c), has_class(c, CC_LOWER), "lower case");
    }
}

void digits_in_any_base(Check& check) {
    char digits[40];
    check.equal(static_cast<int32_t>(append_digits(digits, 0, 10) - digits), 1, "zero: one digit");
    check.equal(digits[0], '0', "the digit 0");
    char* end = append_long_digits(digits, 3u * 3u * 3u * 3u, 3);
    check.bytes(digits, "10000", 5, "base 3");
    check.equal(static_cast<int32_t>(end - digits), 5, "five digits");
    end = append_digits(digits, 0xFFFF, 16);
    check.bytes(digits, "FFFF", 4, "base 16");
    check.equal(static_cast<int32_t>(append_digits(digits, 5, 1) - digits), 0, "base 1: nothing");
    check.equal(static_cast<int32_t>(append_long_digits(digits, 5, 17) - digits), 0, "base 17: nothing");
}

// ---- The constant-text path --------------------------------------------------------

bool same_piece(const format_pieces::Piece& a, const format_pieces::Piece& b) {
    return a.kind == b.kind && a.start == b.start && a.length == b.length &&
           format_pieces::pack(a.directive) == format_pieces::pack(b.directive) &&
           a.directive.precision == b.directive.precision;
}

// The run-time split of `text` against the compiler's pieces of the same characters.
void check_split(Check& check, const char* text, const format_pieces::Piece* compiled, uint16_t count) {
    uint16_t index = 0;
    format_pieces::each_piece(text, [&](const format_pieces::Piece& piece) {
        check.equal(index < count && same_piece(piece, compiled[index]), true, "the run-time piece is the compiler's");
        ++index;
    });
    check.equal(index, count, "as many pieces as the compiler's");
}

// A constant text as the compiler split it and as format_by_pieces splits it at run time:
// the same pieces; and what format_bytes prints with it is what format_engine prints.
template <platform::FixedText Text, class... Args>
void constant_agrees(Check& check, Args... args) {
    const char* text = FormatText<Text>::text();
    check_split(check, text, format_pieces::pieces_of<Text>.pieces, format_pieces::piece_count<Text>());
    char expected[80];
    ArgumentList<Args...> list(text, args...);
    const uint16_t length = format_engine(0, 0, expected, list.words);
    check_output(check, format_bytes(fresh_output(), format_text<Text>, args...), expected, length, false, SPLIT_OUTPUT);
}

void constant_texts_split_as_at_run_time(Check& check) {
    reset_near_area();
    const char* product = near_copy("Dunarig");
    const char* module = near_copy("RigJOBS");
    const char* message = near_copy("Tasker not loaded");
    constant_agrees<"%s: %s? - %s\r\n">(check, product, module, message);
    constant_agrees<"%6D|%-8X|%LD">(check, int16_t{-1234}, uint16_t{0xBEEF}, int32_t{123456789});
    constant_agrees<"[%,2LD|%TD|%05D|%Z]">(check, int32_t{-123456789}, int32_t{-42}, int16_t{-42}, int16_t{0});
    constant_agrees<"%*.*S|%-5V|%LS%%">(check, int16_t{6}, int16_t{2}, product, near_copy("\3abc"), far_to(module));
    constant_agrees<"%5q%C%-3c|%F|%M%m%.0S">(check, 'x', uint16_t{'y'}, 1.5, product, module, message);
}

constexpr Scenario scenarios[] = {
    {"format_string ends with a NUL", string_result_has_its_nul},
    {"format_bytes writes no NUL", bytes_result_has_none},
    {"an empty format text", empty_format_writes_its_nul},
    {"entry points lay out every kind of argument", entry_points_lay_out_words},
    {"format_text names a checked format", format_text_variable_works},
    {"a format built at run time", run_time_format},
    {"strings stop after 513 characters", string_default_limit},
    {"a precision above 513 takes 513", string_precision_beyond_limit},
    {"translation loses no line feed", translated_string_keeps_every_line_feed},
    {"a counted string's length is unsigned", counted_string_length_is_unsigned},
    {"a NUL inside a counted string", counted_string_with_a_nul},
    {"far strings go by segment and offset", far_string_uses_the_segment},
    {"a fixed point too long is cut at 513", fixed_point_cut_at_513},
    {"the grammar's classes are the table's", grammar_agrees_with_the_class_table},
    {"digits in any base from 2 to 16", digits_in_any_base},
    {"a constant text splits as it does at run time", constant_texts_split_as_at_run_time},
};

}  // namespace

extern const Suite format_scenario_suite = scenario_suite<scenarios>("format entry points and limits");

}  // namespace rig::test
