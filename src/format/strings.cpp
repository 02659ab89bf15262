// The character and string conversions: C, S and M (C strings), V (counted strings).
#include "rig/format/conversions.h"
#include "rig/format/format_state.h"
#include "rig/format/text_copy.h"
#include "rig/platform/far_ptr.h"
#include "rig/platform/platform.h"

namespace rig {

namespace {

// A text behind a one-word pointer, in the data segment.
struct NearText {
    const char* at;
    char next() { return *at++; }
};

// A text behind a FarPtr: the offset advances within its segment.
struct FarText {
    FarPtr at;
    char next() {
        const auto c = static_cast<char>(platform::far_read8(at));
        at = at.advanced(1);
        return c;
    }
};

// At most STRING_LIMIT characters are taken whatever the precision; a negative precision
// was already turned into none by the parse.
uint16_t string_limit() {
    const FormatState& s = format_state;
    if (!s.precision_given) return STRING_LIMIT;
    const auto precision = static_cast<uint16_t>(s.precision);
    return precision < STRING_LIMIT ? precision : STRING_LIMIT;
}

template <class Text>
void take_c_string(Text text, uint16_t limit, uint16_t newline_mode) {
    char* end = format_state.conversion_end;
    uint16_t taken = 0;
    if (newline_mode == 0) {
        for (; taken < limit; ++taken) {
            const char c = text.next();
            if (c == '\0') break;
            end[taken] = c;
        }
        end += taken;
    } else {
        for (; taken < limit; ++taken) {
            const char c = text.next();
            if (c == '\0') break;
            // A line feed gets its carriage return, which is not counted.
            if (c == '\n') *end++ = '\r';
            *end++ = c;
        }
    }
    format_state.conversion_end = end;
    reduce_width(taken);
}

// Every byte counts against the width, but a NUL ends the visible text: what follows it
// would never be emitted, so it is not stored.
template <class Text>
void take_counted_string(Text text, uint16_t limit, uint16_t newline_mode) {
    const auto length = static_cast<uint8_t>(text.next());
    const uint16_t count = length < limit ? length : limit;
    char* end = format_state.conversion_end;
    for (uint16_t i = 0; i < count; ++i) {
        const char c = text.next();
        if (c == '\0') break;
        if (c == '\n' && newline_mode != 0) *end++ = '\r';
        *end++ = c;
    }
    format_state.conversion_end = end;
    reduce_width(count);
}

bool is_null(FarPtr p) { return p.offset == 0 && p.segment == 0; }

FarPtr far_argument(const uint16_t* words) { return make_far(words[1], words[0]); }

}  // namespace

void convert_character(uint16_t newline_mode) {
    FormatState& s = format_state;
    s.numeric = false;
    const auto c = static_cast<char>(*s.argument_cursor++ & 0xFFu);
    if (c == '\n' && newline_mode != 0) {
        append_conversion('\r');
        reduce_width(1);
    }
    if (c != '\0') append_conversion(c);  // a NUL counts but ends the text where it stands
    reduce_width(1);
}

void convert_c_string(uint16_t newline_mode) {
    FormatState& s = format_state;
    s.numeric = false;
    const uint16_t limit = string_limit();
    if (s.long_argument) {
        const FarPtr text = far_argument(s.long_position);
        if (!is_null(text) && limit != 0) take_c_string(FarText{text}, limit, newline_mode);
        return;
    }
    const uint16_t word = *s.argument_cursor++;
    if (word == 0 || limit == 0) return;
    const char* text = platform::near_pointer<const char>(word);
    if (newline_mode != 0) {
        take_c_string(NearText{text}, limit, newline_mode);
        return;
    }
    char* start = s.conversion_end;
    s.conversion_end = copy_c_text(start, text, limit);
    reduce_width(static_cast<uint16_t>(s.conversion_end - start));
}

void convert_counted_string(uint16_t newline_mode) {
    FormatState& s = format_state;
    s.numeric = false;
    const uint16_t limit = string_limit();
    if (s.long_argument) {
        const FarPtr text = far_argument(s.long_position);
        if (!is_null(text)) take_counted_string(FarText{text}, limit, newline_mode);
        return;
    }
    const uint16_t word = *s.argument_cursor++;
    if (word != 0) take_counted_string(NearText{platform::near_pointer<const char>(word)}, limit, newline_mode);
}

}  // namespace rig
