// A format text taken apart into pieces: runs of plain characters, copied as blocks, and
// directives, parsed by the grammar's parse_directive and handed to the engine's
// conversions already taken apart, or, for a plain numeric directive, converted by the
// inline code of integer_field.h.
//
// The split (each_piece) and the running of one piece (run_piece) are ordinary code that
// serves two callers: a constant text ("..."_fmt) is split by the compiler and its pieces
// run as constants, so each folds to a block copy or one call; format_by_pieces splits a
// text at run time and runs the very same pieces, which is how the tables, the
// documentation and the fuzzer hold this path to format_engine byte for byte.
//
// This is the path of format_string and format_bytes, which never translate newlines: a
// run of plain characters is then copied as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "rig/format/format_state.h"
#include "rig/format/grammar.h"
#include "rig/format/integer_field.h"
#include "rig/platform/near.h"

namespace rig {

// One directive, parsed at compile time and packed (below), converted into the buffer at
// `next` without newline translation; returns the position after what it wrote. (In
// engine.cpp.)
char* format_directive(char* next, uint32_t packed, uint16_t precision);
// A bare %s or %m, which needs no parse, its text (null for none) found by the caller, so
// that the cursor stays the caller's local and the copy calls nothing. (In engine.cpp.)
char* format_bare_text(char* next, const char* text);
// A directive cut off by the text's NUL: its '*' words are taken, nothing is written.
// (In engine.cpp.)
void format_unfinished(uint32_t packed, uint16_t precision);

// What format_engine(terminate, 0, out, arguments) does, through the pieces of the text in
// word 0, split at run time. (In pieces.cpp.)
uint16_t format_by_pieces(uint16_t terminate, char* out, uint16_t* arguments);

namespace format_pieces {

// A parsed directive as two constants for the call: its flags, letter and width in one
// 32-bit word, its precision in another. (Handed over as a structure, its pieces would be
// stored one by one and reloaded as whole words, which the processor cannot forward.)
constexpr uint32_t pack(const format_grammar::Directive& d) {
    const uint32_t flags = (d.left_justify ? 0x01u : 0u) | (d.zero_fill ? 0x02u : 0u) | (d.width_star ? 0x04u : 0u) |
                           (d.precision_given ? 0x08u : 0u) | (d.precision_star ? 0x10u : 0u) |
                           (d.grouping ? 0x20u : 0u) | (d.long_argument ? 0x40u : 0u) | (d.trailing_sign ? 0x80u : 0u);
    return flags | (uint32_t{static_cast<uint8_t>(d.letter)} << 8) | (uint32_t{d.width} << 16);
}

constexpr format_grammar::Directive unpack(uint32_t packed, uint16_t precision) {
    format_grammar::Directive d;
    d.left_justify = (packed & 0x01u) != 0;
    d.zero_fill = (packed & 0x02u) != 0;
    d.width_star = (packed & 0x04u) != 0;
    d.precision_given = (packed & 0x08u) != 0;
    d.precision_star = (packed & 0x10u) != 0;
    d.grouping = (packed & 0x20u) != 0;
    d.long_argument = (packed & 0x40u) != 0;
    d.trailing_sign = (packed & 0x80u) != 0;
    d.letter = static_cast<char>(static_cast<uint8_t>(packed >> 8));
    d.width = static_cast<uint16_t>(packed >> 16);
    d.precision = precision;
    return d;
}

enum class Kind : uint8_t {
    plain,
    bare_text,   // %s or %m with nothing between
    integer,     // a numeric letter with flags and a width only (format_integer::fits)
    directive,
    unfinished,  // the text ends inside it (never in a checked constant text)
};

struct Piece {
    Kind kind = Kind::plain;
    uint16_t start = 0;   // in the text; for a directive, just past its '%'
    uint16_t length = 0;  // plain characters
    format_grammar::Directive directive{};
};

// Calls `take(piece)` for each piece up to the text's first NUL.
template <class Take>
constexpr void each_piece(const char* text, Take&& take) {
    const char* at = text;
    while (*at != '\0') {
        if (*at != '%') {
            const char* start = at;
            while (*at != '\0' && *at != '%') ++at;
            take(Piece{Kind::plain, static_cast<uint16_t>(start - text), static_cast<uint16_t>(at - start)});
            continue;
        }
        ++at;
        format_grammar::Directive d;
        const char* after = format_grammar::parse_directive<format_grammar::PlainClasses>(at, d);
        const Kind kind = d.letter == '\0'                       ? Kind::unfinished
                          : format_grammar::bare_c_string(*at) ? Kind::bare_text
                          : format_integer::fits(d)            ? Kind::integer
                                                               : Kind::directive;
        take(Piece{kind, static_cast<uint16_t>(at - text), 0, d});
        if (kind == Kind::unfinished) return;
        at = after;
    }
}

template <std::size_t N>
struct PieceList {
    Piece pieces[N == 0 ? 1 : N];
};

template <platform::FixedText Text>
constexpr uint16_t piece_count() {
    uint16_t count = 0;
    each_piece(Text.chars, [&](Piece) { ++count; });
    return count;
}

template <platform::FixedText Text>
constexpr PieceList<piece_count<Text>()> split() {
    PieceList<piece_count<Text>()> list{};
    uint16_t count = 0;
    each_piece(Text.chars, [&](Piece piece) { list.pieces[count++] = piece; });
    return list;
}

template <platform::FixedText Text>
inline constexpr auto pieces_of = split<Text>();

// Runs one piece of `text` into the buffer at `next`, its argument words at `cursor`, which
// it moves past them; returns the position after what it wrote. Given a constant piece, it
// folds to that piece's one action. The engine's own conversions find the cursor in
// format_state, handed over only around their calls.
[[gnu::always_inline]] inline char* run_piece(char* next, const char* text, const Piece& piece, uint16_t*& cursor) {
    switch (piece.kind) {
        case Kind::plain:
            __builtin_memcpy(next, text + piece.start, piece.length);
            return next + piece.length;
        case Kind::integer: return format_integer::integer_field(next, format_integer::field_of(piece.directive), cursor);
        case Kind::bare_text: return format_bare_text(next, platform::near_pointer<const char>(*cursor++));
        case Kind::directive:
            format_state.argument_cursor = cursor;
            next = format_directive(next, pack(piece.directive), piece.directive.precision);
            break;
        case Kind::unfinished:
            format_state.argument_cursor = cursor;
            format_unfinished(pack(piece.directive), piece.directive.precision);
            break;
    }
    cursor = format_state.argument_cursor;
    return next;
}

// A constant text's pieces, each run as a constant; plain characters are copied from the
// compiler's own copy of the text, so that they become stores of constants.
template <platform::FixedText Text, uint16_t Index>
[[gnu::always_inline]] inline char* run_pieces(char* next, uint16_t*& cursor) {
    if constexpr (Index == piece_count<Text>()) {
        return next;
    } else {
        constexpr Piece piece = pieces_of<Text>.pieces[Index];
        if constexpr (piece.kind == Kind::integer) {
            // 16 or 32 bits chosen here, where the directive is a constant: an optimiser
            // for size would keep both.
            constexpr format_integer::Field field = format_integer::field_of(piece.directive);
            using Value = std::conditional_t<field.long_value, uint32_t, uint16_t>;
            next = format_integer::integer_field_of<Value>(next, field, cursor);
        } else {
            next = run_piece(next, Text.chars, piece, cursor);
        }
        return run_pieces<Text, Index + 1>(next, cursor);
    }
}

}  // namespace format_pieces

}  // namespace rig
