// What the format cases share: texts placed in the data segment (where the engine reaches
// one-word pointers on both targets), rows of arguments, and the output area.
#pragma once

#include <cstdint>

#include "cases/case.h"
#include "rig/platform/far_ptr.h"

namespace rig::test::format_cases {

// ---- Texts in the data segment --------------------------------------------------------

// Forgets every text placed so far.
void reset_near_area();
// A NUL-terminated copy of `text`; `count` bytes of `bytes` and a NUL; `count` copies of c.
char* near_copy(const char* text);
char* near_bytes(const char* bytes, uint16_t count);
char* near_fill(char c, uint16_t count);
// The same bytes through a FarPtr: the data segment, or `shift` paragraphs above it with
// the offset lowered to match.
FarPtr far_to(const char* near, uint16_t shift = 0);

// ---- Arguments of a row ---------------------------------------------------------------

enum class ArgKind : uint8_t { word, long_word, near_text, far_text, binary64 };

struct Arg {
    ArgKind kind;
    uint32_t value;
    const char* text;
};

constexpr Arg w(int32_t value) { return {ArgKind::word, static_cast<uint32_t>(value), nullptr}; }
constexpr Arg l(int32_t value) { return {ArgKind::long_word, static_cast<uint32_t>(value), nullptr}; }
constexpr Arg lu(uint32_t value) { return {ArgKind::long_word, value, nullptr}; }
constexpr Arg s(const char* text) { return {ArgKind::near_text, 0, text}; }
constexpr Arg far_s(const char* text) { return {ArgKind::far_text, 0, text}; }
constexpr Arg dbl() { return {ArgKind::binary64, 0, nullptr}; }  // 1.5

inline constexpr uint16_t ROW_ARGUMENTS = 3;

struct Args {
    Arg items[ROW_ARGUMENTS];
    uint8_t count;
};

template <class... A>
constexpr Args args(A... a) {
    static_assert(sizeof...(A) <= ROW_ARGUMENTS);
    return {{a...}, sizeof...(A)};
}

// Places the format text and the row's texts, and lays out the words; returns the list.
uint16_t* argument_list(const char* format, const Args& a);

// ---- Output ---------------------------------------------------------------------------

inline constexpr uint16_t OUTPUT_SIZE = 2048;
inline constexpr char UNTOUCHED = '\x7E';

// Filled with UNTOUCHED before each run.
char* fresh_output();
char* output();

uint16_t text_length(const char* text);

// What a check of the output says, for each of the two paths.
struct OutputLabels {
    const char* count;
    const char* text;
    const char* nul;
    const char* after;
    const char* words;
};
extern const OutputLabels ENGINE_OUTPUT;  // format_engine
extern const OutputLabels SPLIT_OUTPUT;   // format_by_pieces: the constant-text path

// The output holds `expected`, its NUL (when `terminated`), and nothing after that.
void check_output(Check& check, uint16_t count, const char* expected, uint16_t expected_length, bool terminated,
                  const OutputLabels& labels = ENGINE_OUTPUT);

// A table row: the format, its arguments, the exact output.
struct FormatCase {
    const char* name;
    const char* format;
    Args arguments;
    const char* expected;
    uint8_t newline_mode = 0;
};

// Runs the row through format_engine and, in newline mode 0 (the only one the constant-text
// path has), through format_by_pieces too: both must print the row's bytes and take the
// same argument words.
void run_format_case(const FormatCase& c, Check& check);

}  // namespace rig::test::format_cases
