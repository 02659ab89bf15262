// A constant format text taken apart at compile time: its runs of plain characters are
// copied as blocks of known length, and its directives, parsed by the grammar's
// parse_directive as the engine parses any other text, reach the engine's conversions
// at run time already taken apart.
//
// This is the path of format_string and format_bytes with a constant text, which never
// translate newlines: a run of plain characters is then copied as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/grammar.h"
#include "platform/near.h"

namespace rig {

// One directive, parsed at compile time and packed (below), converted into the buffer at
// `next` without newline translation; returns the position after what it wrote. (In
// engine.cpp.)
char* format_directive(char* next, uint32_t packed, uint16_t precision);
// A bare %s or %m, which needs no parse. (In engine.cpp.)
char* format_bare_text(char* next);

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

enum class Kind : uint8_t { plain, bare_text, directive };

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
        take(Piece{format_grammar::bare_c_string(*at) ? Kind::bare_text : Kind::directive, static_cast<uint16_t>(at - text), 0, d});
        if (d.letter == '\0') return;  // (a checked text never ends inside a directive)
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

template <platform::FixedText Text, uint16_t Index>
[[gnu::always_inline]] inline char* run_pieces(char* next, const char* text) {
    if constexpr (Index == piece_count<Text>()) {
        return next;
    } else {
        constexpr Piece piece = pieces_of<Text>.pieces[Index];
        if constexpr (piece.kind == Kind::plain) {
            __builtin_memcpy(next, text + piece.start, piece.length);
            next += piece.length;
        } else if constexpr (piece.kind == Kind::bare_text) {
            next = format_bare_text(next);
        } else {
            next = format_directive(next, pack(piece.directive), piece.directive.precision);
        }
        return run_pieces<Text, Index + 1>(next, text);
    }
}

}  // namespace format_pieces

}  // namespace rig
