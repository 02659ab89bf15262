// The format engine: the directive reset, parse and dispatch, and the buffer entry point.
#include "rig/format/engine_core.h"
#include "rig/format/conversions.h"
#include "rig/format/format.h"
#include "rig/format/grammar.h"
#include "rig/format/numeric.h"
#include "rig/format/pieces.h"
#include "rig/text/char_class.h"

namespace rig {

FormatState format_state;

namespace format_engine_core {

namespace {

// The grammar's character tests through the character class table.
struct TableClasses {
    static bool digit(char c) { return has_class(c, CC_DIGIT); }
    static bool lower(char c) { return has_class(c, CC_LOWER); }
};

inline void reset_directive() {
    FormatState& s = format_state;
    s.left_justify = false;
    s.zero_fill = false;
    s.precision_given = false;
    s.grouping = false;
    s.long_argument = false;
    s.trailing_sign = false;
    s.negative = false;
    s.zero_suppress = false;
    s.numeric = true;
    s.pad = true;
    s.float_taken = false;
    s.width = 0;
    s.precision = 0;
    s.conversion_start = s.conversion;
    s.conversion_end = s.conversion;
}

// Takes the parsed directive into format_state, consuming its '*' words in order.
inline void take_directive(const format_grammar::Directive& d) {
    FormatState& s = format_state;
    s.left_justify = d.left_justify;
    s.zero_fill = d.zero_fill;
    s.width = static_cast<int16_t>(d.width_star ? *s.argument_cursor++ : d.width);
    s.precision_given = d.precision_given;
    s.grouping = d.grouping;
    s.precision = static_cast<int16_t>(d.precision_star ? *s.argument_cursor++ : d.precision);
    // A negative precision counts as none, as printf takes it: strings keep their
    // default limit and integers get no point.
    if (s.precision < 0) {
        s.precision = 0;
        s.precision_given = false;
    }
    s.long_argument = d.long_argument;
    s.trailing_sign = d.trailing_sign;
    if (d.long_argument) s.long_position = s.argument_cursor;
}

// Returns false for a letter outside the set.
bool dispatch(char upper_letter, uint16_t newline_mode) {
    FormatState& s = format_state;
    switch (upper_letter) {
        case 'B': s.base = 2; return true;
        case 'O': s.base = 8; return true;
        case 'U': s.base = 10; return true;
        case 'X': s.base = 16; return true;
        case 'Z':
            s.zero_suppress = true;
            [[fallthrough]];
        case 'D':
            s.base = 10;
            take_sign();
            return true;
        case 'C': convert_character(newline_mode); return true;
        case 'S': case 'M': convert_c_string(newline_mode); return true;
        case 'V': convert_counted_string(newline_mode); return true;
        case 'F': convert_float(); return true;
        default: return false;
    }
}

void move_argument_cursor() {
    FormatState& s = format_state;
    if (s.long_argument) s.argument_cursor = s.long_position + 2;
    if (s.float_taken) s.argument_cursor = s.float_position + 4;
}

// No flag, width, precision, L or T: the letter follows the '%' at once. (Every element
// of the grammar but L and T is a code below 'A'.)
bool bare_letter(char c) {
    return static_cast<uint8_t>(c) >= 'A' && (c & 0xDF) != 'L' && (c & 0xDF) != 'T';
}

// The conversion of a parsed directive, once its '*' words are taken.
DirectiveResult convert_directive(char letter, uint16_t newline_mode, char* direct, char& literal) {
    FormatState& s = format_state;
    // A left-justified field's fill comes after its text, so that text too can be built
    // in place.
    if (direct != nullptr && (s.width <= 0 || s.left_justify)) {
        s.conversion_start = direct;
        s.conversion_end = direct;
    }
    const bool known = dispatch(format_grammar::upper_case<TableClasses>(letter), newline_mode);
    if (!known) {
        s.numeric = false;
        s.pad = false;
    } else if (s.numeric) {
        convert_number();
    }
    move_argument_cursor();
    literal = letter;
    return known ? DirectiveResult::field : DirectiveResult::literal;
}

}  // namespace

DirectiveResult run_directive(uint16_t newline_mode, char* direct, char& literal) {
    FormatState& s = format_state;
    reset_directive();
    char letter = *s.format_cursor;
    if (bare_letter(letter)) {
        ++s.format_cursor;
    } else {
        format_grammar::Directive d;
        s.format_cursor = format_grammar::parse_directive<TableClasses>(s.format_cursor, d);
        take_directive(d);
        letter = d.letter;
        if (letter == '\0') return DirectiveResult::ended;  // the text ended inside it
    }
    return convert_directive(letter, newline_mode, direct, literal);
}

}  // namespace format_engine_core

uint16_t format_engine(uint16_t terminate, uint16_t newline_mode, char* out, uint16_t* arguments) {
    format_state.output_start = out;
    const format_engine_core::BufferSink sink = format_engine_core::run_format(format_engine_core::BufferSink{out}, newline_mode, arguments);
    if (terminate != 0) *sink.next = '\0';
    return static_cast<uint16_t>(sink.next - out);
}

char* format_directive(char* next, uint32_t packed, uint16_t precision) {
    format_engine_core::BufferSink sink{next};
    char literal = '\0';
    // Unpacked here, where the directive can stay in registers.
    const format_grammar::Directive d = format_pieces::unpack(packed, precision);
    format_engine_core::reset_directive();
    format_engine_core::take_directive(d);
    const auto result = format_engine_core::convert_directive(d.letter, 0, sink.direct(), literal);
    format_engine_core::emit_result(sink, result, literal);
    return sink.next;
}

void format_unfinished(uint32_t packed, uint16_t precision) {
    format_engine_core::reset_directive();
    format_engine_core::take_directive(format_pieces::unpack(packed, precision));
}

char* format_bare_text(char* next, const char* text) { return format_engine_core::bare_c_string_into(next, text); }

}  // namespace rig
