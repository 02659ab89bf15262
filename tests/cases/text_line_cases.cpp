// The text line reader over files the case writes, on both legs.
#include "cases/text_line_cases.h"

#include "cases/test_routines.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "rig/dos/text_line.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {

namespace {

using O = LineCall::Outcome;

// N is deduced from the literal, so NULs inside the text count: "A\0B\n" has a length of 4, where
// a search for the NUL would stop at 1.
template <size_t N>
constexpr LineCall line(const char (&text)[N], int32_t position) {
    return {O::line, bytes_of(text), position};
}
template <size_t N>
constexpr LineCall piece(const char (&text)[N], int32_t position) {
    return {O::piece, bytes_of(text), position};
}
template <size_t N>
constexpr LineCall end_after(const char (&text)[N], int32_t position) {
    return {O::end, bytes_of(text), position};
}
// The null pointer tells check_line_calls to leave the buffer's contents unchecked. end_after("")
// is stricter: its pointer is set and its length is 0, so a NUL must stand at the start of the
// buffer.
constexpr LineCall end(int32_t position) { return {O::end, {nullptr, 0}, position}; }

}  // namespace

// Positions count bytes of the file, so a CR LF pair moves them by 2 although the line holds a
// single \n. With size 4, "ABC\r\nD" gives "ABC\n" and position 5: the LF after the fourth byte is
// taken as well. A lone CR also becomes \n, but the byte after it is left for the next call. The
// literal "AB\x1A" "CD\r\n" is split because C and D are hex digits and would otherwise extend the
// escape.
extern const LineCase line_cases[] = {
    {"CR LF lines, then the end", bytes_of("AB\r\nCD\r\n"), 0, 10,
     {line("AB\n", 4), line("CD\n", 8), end(8)}, 3},
    {"a form feed ends a line and stays in it", bytes_of("AB\fCD\r\n"), 0, 10,
     {line("AB\f", 3), line("CD\n", 7), end(7)}, 3},
    {"Ctrl-Z ends the text, again and again", bytes_of("AB\x1A" "CD\r\n"), 0, 10,
     {end_after("AB", 2), end_after("", 2)}, 2},
    {"Ctrl-Z after a line", bytes_of("A\r\n\x1A"), 0, 10, {line("A\n", 3), end_after("", 3)}, 2},
    {"a last line without a line end", bytes_of("AB"), 0, 10, {piece("AB", 2), end(2)}, 2},
    {"an empty file", bytes_of(""), 0, 10, {end(0)}, 1},
    {"a CR that is the size-th byte read, LF after it", bytes_of("ABC\r\nD"), 0, 4,
     {line("ABC\n", 5), piece("D", 6), end(6)}, 3},
    {"a lone CR loses no byte after it", bytes_of("AB\rCD\r\n"), 0, 10,
     {line("AB\n", 3), line("CD\n", 7), end(7)}, 3},
    {"a lone CR that is the last byte read", bytes_of("ABC\rD\r\n"), 0, 4,
     {line("ABC\n", 4), line("D\n", 7), end(7)}, 3},
    {"a CR at the end of the file", bytes_of("ABC\r"), 0, 4, {line("ABC\n", 4), end(4)}, 2},
    {"CR CR LF: a lone CR, then a pair", bytes_of("A\r\r\n"), 0, 10, {line("A\n", 2), line("\n", 4)}, 2},
    {"LF alone is text", bytes_of("A\nB\r\n"), 0, 10, {line("A\nB\n", 5), end(5)}, 2},
    {"NUL is text", bytes_of("A\0B\r\n"), 0, 10, {line("A\0B\n", 5)}, 1},
    {"an overlong line comes in pieces", bytes_of("ABCDEF\r\nG\r\n"), 0, 4,
     {piece("ABCD", 4), line("EF\n", 8), line("G\n", 11), end(11)}, 4},
    {"a piece ends just before the CR LF", bytes_of("ABCD\r\n"), 0, 4, {piece("ABCD", 4), line("\n", 6)}, 2},
    {"from a position within the file", bytes_of("XYAB\r\n"), 2, 10, {line("AB\n", 6)}, 1},
    {"a size of 0 reads nothing: end of text", bytes_of("AB\r\n"), 0, 0, {end(0), end(0)}, 2},
    {"a size of 1: the CR alone, then its LF skipped", bytes_of("\r\nA\r\n"), 0, 1,
     {line("\n", 2), piece("A", 3)}, 2},
};

// The header declares the table without a bound, so users elsewhere cannot work out its size
// themselves.
const uint16_t line_case_count = sizeof line_cases / sizeof line_cases[0];

namespace {

constexpr char UNTOUCHED = '#';
// Differs from 0 and NO_LINE_END, so an error number that was set can be told from one left alone.
constexpr int16_t EARLIER_ERROR = 99;

const char* outcome_name(LineCall::Outcome outcome) {
    return outcome == O::line ? "a line" : outcome == O::piece ? "a piece (7)" : "the end (0)";
}

}  // namespace

// The calls run in order on one handle, each from the position the last one left, so the first
// failure ends the case: later results would follow from it. A piece of `size` bytes still gets a
// NUL, so the buffer needs size + 1 bytes and a row's size may be at most 63.
void check_line_calls(const LineCase& line_case, int16_t handle, Check& check) {
    platform::NearBuffer<64> buffer;
    for (uint8_t c = 0; c < line_case.call_count; ++c) {
        const LineCall& call = line_case.calls[c];
        // Refilled before each call, so bytes left by an earlier line cannot pass for this call's
        // result.
        for (uint16_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = UNTOUCHED;
        error_number = EARLIER_ERROR;
        const char* result = read_text_line(handle, buffer.data(), line_case.size);
        const bool is_line = call.outcome == O::line;
        check.truth(result == (is_line ? buffer.data() : nullptr), outcome_name(call.outcome));
        // A line leaves the error number as it was. The other two outcomes both return null, and
        // only the number tells them apart: NO_LINE_END for a piece, 0 for the end.
        const int16_t error = is_line ? EARLIER_ERROR : call.outcome == O::piece ? NO_LINE_END : 0;
        check.equal(error_number, error, "error number");
        if (call.bytes.data != nullptr) {
            // The fixture's length leaves out the literal's NUL, but that byte still follows in
            // memory. Adding 1 compares the terminator too: 4 bytes for "AB\n".
            check.bytes(buffer.data(), call.bytes.data, static_cast<uint16_t>(call.bytes.length + 1), "bytes and NUL");
        }
        // A seek by 0 from the current position reports it without moving it, so the next call is
        // undisturbed.
        check.equal(dos_seek(handle, 0, SEEK_FROM_CURRENT), call.position, "position after the call");
        if (check.failed()) return;
    }
}

namespace {

void run_over_file(const LineCase& line_case, Check& check) {
    // Creating a file that exists empties it, so every row can use the same name.
    const int16_t file = create_scratch_file("RIGLINE.TMP");
    check.truth(file > 0, "scratch file created");
    platform::NearBuffer<64> text;
    // The copy has no bound of its own: a row's text may be at most 64 bytes.
    for (uint8_t i = 0; i < line_case.text.length; ++i) text.data()[i] = line_case.text.data[i];
    check.equal(dos_write(file, text.data(), line_case.text.length), line_case.text.length, "text written");
    // Writing leaves the position at the end of the text, so without this seek the first read
    // would find nothing.
    dos_seek(file, line_case.start, SEEK_FROM_START);
    check_line_calls(line_case, file, check);
    close_handle(file);
}

// DOS 3Dh: an existing file opened with the access given (0 read, 1 write, 2 both).
int16_t open_scratch_file(const char* name, uint8_t access) {
    // Holds a name of up to 15 characters and its NUL; the copy below does not check this.
    // "RIGWONLY.TMP" needs 13 bytes.
    platform::NearBuffer<16> path;
    uint16_t i = 0;
    for (; name[i] != '\0'; ++i) path.data()[i] = name[i];
    path.data()[i] = '\0';
    sys_regs.ax_in = static_cast<uint16_t>(0x3D00 | access);
    sys_regs.dx_in = platform::near_offset(path.data());
    sys_regs.ds_in = platform::data_segment();
    call_interrupt(0x21);
    return (sys_regs.flags_out & CARRY_FLAG) != 0 ? int16_t{-1} : static_cast<int16_t>(sys_regs.ax_out);
}

void failed_reads_give_the_error(Check& check) {
    platform::NearBuffer<16> buffer;
    const int16_t made = create_scratch_file("RIGWONLY.TMP");
    check.equal(dos_write_string(made, platform::near_text<"AB\r\n">()), 4, "text written");
    close_handle(made);
    error_number = 0;
    // The handle's number is out of use here. Nothing may be opened between the close and this
    // read, because DOS could give the same number to the new file.
    check.truth(read_text_line(made, buffer.data(), 10) == nullptr, "closed handle: null");
    check.equal(error_number, 9, "closed handle: bad file number");

    const int16_t file = open_scratch_file("RIGWONLY.TMP", 1);
    check.truth(file > 0, "opened for writing only");
    error_number = 0;
    check.truth(read_text_line(file, buffer.data(), 10) == nullptr, "write-only: null");
    check.equal(error_number, 13, "write-only: permission denied");
    // A new handle starts at position 0, and the refused read must leave it there.
    check.equal(dos_seek(file, 0, SEEK_FROM_CURRENT), 0, "write-only: position kept");
    close_handle(file);
}

constexpr Scenario line_scenarios[] = {
    {"a failed read gives null and the error", failed_reads_give_the_error},
};

}  // namespace

extern const Suite text_line_suite = table_suite<line_cases, run_over_file>("text line reader");
extern const Suite text_line_failure_suite = scenario_suite<line_scenarios>("text line failures");

}  // namespace rig::test
