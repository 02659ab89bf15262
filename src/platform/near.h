// Near data: what the library is handed by a 16-bit offset (texts and buffers for DOS, the
// format engine's arguments) must lie in the data segment. On real DOS everything does. On
// the emulated PC the data segment is shown in a window of host memory: librig's own
// statics and constant texts are placed there when it is built, with no mark on them; a
// program that links librig places its own near data there with
//   RIG_NEAR / RIG_NEAR_CONST   statics and constant tables (sections the window collects)
//   near_text<"...">()          a constant text written inline
//   NearBuffer<N>               a local buffer on the emulated stack, 0C70h-1470h
// A pointer outside the data segment stops the program with a message naming the routine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rig/platform/platform.h"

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

#if defined(RIG_REALMODE) || defined(RIG_NEAR_OBJECT)
// The text itself, as the template's parameter object: one copy of each distinct text in
// the program, in the data segment with all other data (on the emulated PC, librig's own:
// its objects are joined with all their data in the data segment).
template <FixedText Text>
const char* near_text() {
    return Text.chars;
}
#else
// A program's texts on the emulated PC are copied into the room after the linked near data
// before main, when their entries below are initialised, so the image a load makes holds
// them all. (A template's data cannot be given a section, so the link cannot place them.)
// Each entry keeps the room its text takes in the data segment, one group per text so that
// a text used in many objects is counted once; the link fails when the data segment
// cannot hold them all (cmake/near-window.ld).
uint16_t near_text_offset(const char* text, uint16_t size);

template <FixedText Text>
struct [[gnu::visibility("hidden")]] NearTextEntry {
    static uint16_t copy_in() {
        // The size word and the text, as the room holds them, in a group named after this
        // function: one name for each text in every object, and a function's, which the
        // compiler never writes as an offset from a neighbour, as it may a variable's. The
        // operand names it as a constant where the compiler can ("i": clang), and as it
        // stands where it cannot ("X": GCC in position-independent code).
        asm(".ifndef %c0.room\n\t"
            ".pushsection rig_room.%c0,\"awG\",@nobits,%c0.room,comdat\n"
            "%c0.room:\n\t"
            ".skip %c1\n\t"
            ".popsection\n\t"
            ".endif"
            :
            : "iX"(&copy_in), "i"(sizeof(Text.chars) + 2));
        return near_text_offset(Text.chars, sizeof(Text.chars));
    }
    static inline const uint16_t offset = copy_in();
};

template <FixedText Text>
const char* near_text() {
    return static_cast<const char*>(near_address(NearTextEntry<Text>::offset));
}
#endif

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
