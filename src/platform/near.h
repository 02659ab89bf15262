// Near data: what the system hands to DOS or to the format engine by a 16-bit offset must
// lie in the data segment. On real DOS everything does. On the emulated PC the data segment
// is a 64 KiB window of host memory that the emulated DOS also sees, so such objects are
// placed there explicitly:
//   RIG_NEAR / RIG_NEAR_CONST   statics and constant texts (a section the window collects)
//   near_text<"...">()          a constant text written inline
//   NearBuffer<N>               a local buffer on the emulated stack, 0C70h-1470h
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// Attributes cannot be produced by a function, hence the two macros.
#if defined(RIG_REALMODE)
#define RIG_NEAR
#define RIG_NEAR_CONST
#else
#define RIG_NEAR [[gnu::section("rig_data")]]
#define RIG_NEAR_CONST [[gnu::section("rig_text")]]
#endif

namespace rig::platform {

// A text literal usable as a template argument.
template <std::size_t N>
struct FixedText {
    char chars[N];

    constexpr FixedText(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    static constexpr std::size_t length() { return N - 1; }
};

// One copy of each distinct literal, in the data segment. (The window's linker script
// collects this template's instances by their section name.)
template <FixedText Text>
struct NearLiteral {
    static inline const FixedText<sizeof(Text.chars)> storage = Text;
};

template <FixedText Text>
const char* near_text() {
    return NearLiteral<Text>::storage.chars;
}

#if !defined(RIG_REALMODE)
// The emulated stack, kept by the emulated PC.
char* near_stack_take(uint16_t size);
void near_stack_give(uint16_t size);
#endif

// A local byte buffer that DOS may be handed: on the stack in the data segment.
#if defined(RIG_REALMODE)
template <uint16_t N>
class NearBuffer {
public:
    NearBuffer() = default;
    NearBuffer(const NearBuffer&) = delete;
    NearBuffer& operator=(const NearBuffer&) = delete;

    char* data() { return bytes_; }
    static constexpr uint16_t size() { return N; }

private:
    char bytes_[N];
};
#else
template <uint16_t N>
class NearBuffer {
public:
    NearBuffer() : bytes_(near_stack_take(N)) {}
    ~NearBuffer() { near_stack_give(N); }
    NearBuffer(const NearBuffer&) = delete;
    NearBuffer& operator=(const NearBuffer&) = delete;

    char* data() { return bytes_; }
    static constexpr uint16_t size() { return N; }

private:
    char* bytes_;
};
#endif

}  // namespace rig::platform
