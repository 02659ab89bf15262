// How C++ arguments become the engine's argument list, and the compile-time check of a
// constant format text against them.
//
// The argument list is a run of 16-bit words: word 0 the format text as a near offset,
// then one word per 16-bit value, character or near pointer, two per 32-bit value or
// FarPtr (low word first), four per double (least significant word first). Only
// fixed-width types are accepted, so no argument's size depends on the compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "rig/format/grammar.h"
#include "rig/platform/far_ptr.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig {

enum class ArgumentKind : uint8_t { word, long_word, character, near_text, far_text, binary64 };

template <class T>
struct ArgumentType;  // only the types below are arguments

template <>
struct ArgumentType<uint16_t> {
    static constexpr ArgumentKind kind = ArgumentKind::word;
    static constexpr uint16_t words = 1;
    static void store(uint16_t*& at, uint16_t value) { *at++ = value; }
};

template <>
struct ArgumentType<int16_t> {
    static constexpr ArgumentKind kind = ArgumentKind::word;
    static constexpr uint16_t words = 1;
    static void store(uint16_t*& at, int16_t value) { *at++ = static_cast<uint16_t>(value); }
};

template <>
struct ArgumentType<uint32_t> {
    static constexpr ArgumentKind kind = ArgumentKind::long_word;
    static constexpr uint16_t words = 2;
    static void store(uint16_t*& at, uint32_t value) {
        *at++ = static_cast<uint16_t>(value);
        *at++ = static_cast<uint16_t>(value >> 16);
    }
};

template <>
struct ArgumentType<int32_t> {
    static constexpr ArgumentKind kind = ArgumentKind::long_word;
    static constexpr uint16_t words = 2;
    static void store(uint16_t*& at, int32_t value) {
        ArgumentType<uint32_t>::store(at, static_cast<uint32_t>(value));
    }
};

template <>
struct ArgumentType<char> {
    static constexpr ArgumentKind kind = ArgumentKind::character;
    static constexpr uint16_t words = 1;
    static void store(uint16_t*& at, char value) { *at++ = static_cast<uint8_t>(value); }
};

// Near texts: the pointer must lie in the data segment (near_offset stops loudly on the
// emulated PC when it does not).
template <>
struct ArgumentType<const char*> {
    static constexpr ArgumentKind kind = ArgumentKind::near_text;
    static constexpr uint16_t words = 1;
    static void store(uint16_t*& at, const char* value) { *at++ = platform::near_offset(value, "a format call's text argument"); }
};

template <>
struct ArgumentType<char*> : ArgumentType<const char*> {};

template <>
struct ArgumentType<std::nullptr_t> {
    static constexpr ArgumentKind kind = ArgumentKind::near_text;
    static constexpr uint16_t words = 1;
    static void store(uint16_t*& at, std::nullptr_t) { *at++ = 0; }
};

template <>
struct ArgumentType<FarPtr> {
    static constexpr ArgumentKind kind = ArgumentKind::far_text;
    static constexpr uint16_t words = 2;
    static void store(uint16_t*& at, FarPtr value) {
        *at++ = value.offset;
        *at++ = value.segment;
    }
};

template <>
struct ArgumentType<double> {
    static constexpr ArgumentKind kind = ArgumentKind::binary64;
    static constexpr uint16_t words = 4;
    static void store(uint16_t*& at, double value) {
        static_assert(sizeof(double) == 8, "a double is four words");
        __builtin_memcpy(at, &value, sizeof value);
        at += 4;
    }
};

template <class T>
concept FormatArgument = requires { ArgumentType<T>::kind; };

// The word sequence of one call: built on the caller's stack, read (and, for the sign of
// D and Z, written) by the engine.
template <class... Args>
struct ArgumentList {
    uint16_t words[1 + (ArgumentType<Args>::words + ... + 0)];

    explicit ArgumentList(const char* format, Args... args) {
        uint16_t* at = words;
        *at++ = platform::near_offset(format, "a format call's format text");
        (ArgumentType<Args>::store(at, args), ...);
    }
};

// ---- The compile-time check ------------------------------------------------------------

constexpr bool accepts(format_grammar::Need need, ArgumentKind kind) {
    using format_grammar::Need;
    switch (need) {
        case Need::word: return kind == ArgumentKind::word;
        case Need::long_word: return kind == ArgumentKind::long_word;
        case Need::character: return kind == ArgumentKind::character || kind == ArgumentKind::word;
        case Need::near_text: return kind == ArgumentKind::near_text;
        case Need::far_text: return kind == ArgumentKind::far_text;
        case Need::binary64: return kind == ArgumentKind::binary64;
        case Need::two_words: return kind == ArgumentKind::long_word || kind == ArgumentKind::far_text;
        case Need::none: return false;
    }
    return false;
}

// True when the arguments' kinds, in order, are exactly what the text's directives take,
// and no directive is left unfinished.
template <std::size_t N, class... Args>
constexpr bool arguments_fit(const char (&text)[N]) {
    constexpr ArgumentKind kinds[] = {ArgumentType<Args>::kind..., ArgumentKind::word};
    std::size_t count = 0;
    bool fits = true;
    const bool finished = format_grammar::each_need(text, [&](format_grammar::Need need) {
        fits = fits && count < sizeof...(Args) && accepts(need, kinds[count]);
        ++count;
    });
    return finished && fits && count == sizeof...(Args);
}

// A constant format text: its characters live in the data segment, one copy per text.
template <platform::FixedText Text>
struct FormatText {
    static const char* text() { return platform::near_text<Text>(); }
};

template <platform::FixedText Text, class... Args>
concept ArgumentsFit = (FormatArgument<Args> && ...) && arguments_fit<sizeof(Text.chars), Args...>(Text.chars);

template <platform::FixedText Text>
inline constexpr FormatText<Text> format_text{};

namespace literals {

// "%s: %s\r\n"_fmt: a checked constant format text.
template <platform::FixedText Text>
constexpr FormatText<Text> operator""_fmt() {
    return {};
}

}  // namespace literals

}  // namespace rig
