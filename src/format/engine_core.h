// The engine's main loop over an output sink: a caller's buffer (format_string and
// format_bytes) or print_buffer sent to a handle in pieces (the print front ends).
#pragma once

#include <cstdint>

#include "rig/format/format_state.h"
#include "rig/format/grammar.h"
#include "rig/format/text_copy.h"
#include "rig/platform/platform.h"

namespace rig::format_engine_core {

enum class DirectiveResult : uint8_t { ended, literal, field };

// Parses and converts the directive at format_state.format_cursor (just past its '%'),
// leaving the cursor after it. `literal` receives the letter of a literal fallback. With
// `direct`, a field with no fill, or with its fill after it, is built there (the sink's next
// byte) at once.
DirectiveResult run_directive(uint16_t newline_mode, char* direct, char& literal);

// Writes the conversion text with its fill. (Inline, so that a buffer's next byte can
// stay in a register through the main loop.)
template <class Sink>
inline void emit_field(Sink& out) {
    FormatState& s = format_state;
    const char* text = s.conversion_start;
    auto length = static_cast<uint16_t>(s.conversion_end - text);
    *s.conversion_end = '\0';
    const uint16_t fill = s.width > 0 ? static_cast<uint16_t>(s.width) : uint16_t{0};
    s.width = 0;
    if (fill == 0) {
        out.write(text, length);
        return;
    }
    if (s.left_justify) {
        out.write(text, length);
        out.fill(' ', fill);
        return;
    }
    // A '0' fill goes between a number's '-' and its digits, where printf puts it.
    if (s.zero_fill && s.numeric && length != 0 && text[0] == '-') {
        out.put('-');
        ++text;
        --length;
    }
    out.fill(s.zero_fill ? '0' : ' ', fill);
    out.write(text, length);
}

// A bare %s without newline translation, its text `text` (null for none), copied straight
// to `to`: what the full directive does then, without its record. Returns the position
// after it.
[[gnu::always_inline]] inline char* bare_c_string_into(char* to, const char* text) {
    return text != nullptr ? copy_c_text(to, text, STRING_LIMIT) : to;
}

template <class Sink>
[[gnu::always_inline]] inline void run_bare_c_string(Sink& out) {
    const uint16_t word = *format_state.argument_cursor++;
    out.built_in_place(bare_c_string_into(out.direct(), platform::near_pointer<const char>(word)));
}

// What a directive gave, written to the sink.
template <class Sink>
inline void emit_result(Sink& out, DirectiveResult result, char literal) {
    if (result == DirectiveResult::literal) {
        out.put(literal);
    } else if (format_state.conversion_start != format_state.conversion) {
        out.built_in_place(format_state.conversion_end);
        if (format_state.width > 0) out.fill(' ', static_cast<uint16_t>(format_state.width));
        format_state.width = 0;
    } else {
        emit_field(out);
    }
}

// The directive after a '%' at `at`: converted and written to the sink. Returns the
// position after it, or nullptr when the text ended inside it.
template <class Sink>
inline const char* run_step(Sink& out, uint16_t newline_mode, const char* at) {
    if (newline_mode == 0 && out.direct() != nullptr && format_grammar::bare_c_string(*at)) {
        run_bare_c_string(out);
        return at + 1;
    }
    format_state.format_cursor = at;
    char literal = '\0';
    const DirectiveResult result = run_directive(newline_mode, out.direct(), literal);
    if (result == DirectiveResult::ended) return nullptr;
    emit_result(out, result, literal);
    return format_state.format_cursor;
}

// The sink is taken and given back by value: a local one, whose address never escapes,
// keeps its next byte in a register although every character stored could alias it.
template <class Sink>
Sink run_format(Sink out, uint16_t newline_mode, uint16_t* arguments) {
    const char* at = platform::near_pointer<const char>(arguments[0]);
    format_state.argument_cursor = arguments + 1;
    if (at == nullptr) return out;  // a null format text is an empty one
    for (;;) {
        const char c = *at++;
        // Every character the loop treats apart ('%', the NUL, the line feed) is below '&'.
        if (static_cast<uint8_t>(c) > '%') {
            out.put(c);
            continue;
        }
        if (c == '%') {
            at = run_step(out, newline_mode, at);
            if (at == nullptr) return out;
            continue;
        }
        if (c == '\0') return out;
        if (c == '\n' && newline_mode == 1) out.put('\r');
        out.put(c);
    }
}

// A caller's buffer, written without a bound.
struct BufferSink {
    char* next;

    char* direct() const { return next; }
    void built_in_place(char* end) { next = end; }

    void put(char c) { *next++ = c; }
    void write(const char* text, uint16_t count) {
        __builtin_memcpy(next, text, count);
        next += count;
    }
    void fill(char c, uint16_t count) {
        __builtin_memset(next, c, count);
        next += count;
    }
};

}  // namespace rig::format_engine_core
