// The text line reader's table of byte fixtures. Each leg puts a fixture's bytes behind a
// handle in its own ways (a file the case writes; on Linux also a pipe fed in small pieces)
// and runs the same calls over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cases/case.h"

namespace rig::test {

struct Bytes {
    const char* data;
    uint8_t length;
};

// A text of bytes, NULs included, without the literal's own NUL.
template <size_t N>
constexpr Bytes bytes_of(const char (&text)[N]) {
    return {text, static_cast<uint8_t>(N - 1)};
}

// What one call gives: the line (the buffer, the line and a NUL in it), the end of the text
// (null and error 0; with a Ctrl-Z the bytes before it stand terminated in the buffer), or
// a piece without a line end (null and error 7, the bytes read terminated in the buffer).
// `position` is the handle's position after the call.
struct LineCall {
    enum class Outcome : uint8_t { line, end, piece };
    Outcome outcome;
    Bytes bytes;
    int32_t position;
};

struct LineCase {
    const char* name;
    Bytes text;
    int32_t start;  // the handle's position before the first call
    int16_t size;
    LineCall calls[4];
    uint8_t call_count;
};

extern const LineCase line_cases[];
extern const uint16_t line_case_count;

// Runs the case's calls over `handle`, which holds the case's text from position 0 and is
// positioned at its start.
void check_line_calls(const LineCase& line_case, int16_t handle, Check& check);

}  // namespace rig::test
