// The print front ends, writing to scratch files and to a redirected handle 1 or 2.
#include "cases/format_support.h"
#include "cases/test_routines.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "rig/format/print.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {

namespace {

using namespace format_cases;
using namespace rig::literals;

// Prints through print_handle and print_console into scratch files, then compares the returned
// count and the bytes read back with the expected text. Most scenarios create a file, print, check
// and close it, each under its own file name. They share one read-back area, the global newline
// mode and the register block of the last DOS call, so register checks come straight after the
// print. Console and standard error output is caught by pointing handle 1 or 2 at a scratch file
// while the print runs. The size leaves room for the longest text here, 1002 bytes.
constexpr uint16_t READ_BACK_SIZE = 1100;
// Overwritten by each read_back, so contents have to be checked before the next file is read.
RIG_NEAR char read_back_area[READ_BACK_SIZE];

// The whole file, from its start.
uint16_t read_back(int16_t file) {
    // Printing leaves the file position at the end, where a read would find nothing.
    dos_seek(file, 0, SEEK_FROM_START);
    const int16_t n = dos_read(file, read_back_area, READ_BACK_SIZE);
    // A failed read counts as an empty file; casting -1 directly would report 65535 bytes.
    return n < 0 ? 0 : static_cast<uint16_t>(n);
}

void check_file(Check& check, int16_t file, const char* expected) {
    const uint16_t length = text_length(expected);
    check.equal(read_back(file), length, "bytes in the file");
    check.bytes(read_back_area, expected, length, "file contents");
}

// Runs `print` with console_newline_mode set to `mode`, restoring the setting after.
struct ModeScope {
    // The initializer list runs before the body, so the old mode is saved before the new one
    // replaces it.
    explicit ModeScope(int16_t mode) : saved(console_newline_mode) { console_newline_mode = mode; }
    ~ModeScope() { console_newline_mode = saved; }
    int16_t saved;
};

// Relies on the mode still being 1, which is why the scenarios that change it do so through
// ModeScope.
void handle_translates_by_default(Check& check) {
    const int16_t file = create_scratch_file("RIGPRT1.TMP");
    check.equal(console_newline_mode, 1, "translation on at start");
    check.equal(print_handle(file, "abc\n"_fmt), 5, "five bytes written");
    check_file(check, file, "abc\r\n");
    close_handle(file);
}

void mode_0_translates_nothing(Check& check) {
    const ModeScope mode(0);
    const int16_t file = create_scratch_file("RIGPRT2.TMP");
    reset_near_area();
    check.equal(print_handle(file, "abc\n%S"_fmt, static_cast<const char*>(near_copy("d\n"))), 6, "six bytes");
    check_file(check, file, "abc\nd\n");
    close_handle(file);
}

void mode_2_translates_arguments_only(Check& check) {
    const ModeScope mode(2);
    const int16_t file = create_scratch_file("RIGPRT3.TMP");
    reset_near_area();
    // Seven bytes: "a\n" from the format stays at two, "b\n" grows to three, and the line feed
    // character to two.
    check.equal(print_handle(file, "a\n%S%C"_fmt, static_cast<const char*>(near_copy("b\n")), '\n'), 7,
                "seven bytes");
    check_file(check, file, "a\nb\r\n\r\n");
    close_handle(file);
}

void numbers_and_fill(Check& check) {
    const int16_t file = create_scratch_file("RIGPRT4.TMP");
    // The parts are 5 + 1 + 4 + 1 + 9 characters, and the line feed adds 2 as CR LF, which makes
    // 22.
    check.equal(print_handle(file, "%5D|%-4X|%,LD\n"_fmt, int16_t{-42}, uint16_t{0xAB}, int32_t{1234567}), 22,
                "22 bytes");
    check_file(check, file, "  -42|AB  |1,234,567\r\n");
    close_handle(file);
}

// A width lowered past -32768 would wrap into a fill of 32766.
void most_negative_width(Check& check) {
    const int16_t file = create_scratch_file("RIGPRTW.TMP");
    check.equal(print_handle(file, "%*S|"_fmt, int16_t{-32768}, platform::near_text<"ab">()), 3, "three bytes");
    check_file(check, file, "ab|");
    close_handle(file);
}

void empty_text_still_writes(Check& check) {
    const int16_t file = create_scratch_file("RIGPRT5.TMP");
    // Both registers get values that a write of 0 bytes would not leave, so the checks below can
    // pass only if the call was really made.
    sys_regs.ax_in = 0;
    sys_regs.cx_in = 0xFFFF;
    check.equal(print_handle(file, ""_fmt), 0, "nothing written");
    check.equal(high_byte(sys_regs.ax_in), 0x40, "one write call made");
    check.equal(sys_regs.cx_in, 0, "with a count of 0");
    close_handle(file);
}

void rejected_handle(Check& check) {
    // Cleared first so that the 9 checked below has to come from this print.
    error_number = 0;
    check.equal(print_handle(0x63, "abc"_fmt), -1, "the write failed");
    check.equal(error_number, 9, "bad file number");
}

// A text that fills print_buffer exactly goes in one write; one byte more needs two.
void full_buffer_in_one_write(Check& check) {
    const int16_t file = create_scratch_file("RIGPRT6.TMP");
    check.equal(print_handle(file, "%524D"_fmt, int16_t{5}), 524, "524 bytes");
    // The count of the last write equals the whole text, so no earlier piece was written.
    check.equal(sys_regs.cx_in, 524, "in one write");
    check.equal(read_back(file), 524, "all in the file");
    close_handle(file);
}

void long_text_in_pieces(Check& check) {
    const int16_t file = create_scratch_file("RIGPRT7.TMP");
    check.equal(print_handle(file, "%999D|\n"_fmt, int16_t{5}), 1002, "1002 bytes reported");
    // With a 524-byte buffer the second piece is 1002 - 524 = 478 bytes.
    check.equal(sys_regs.cx_in, 1002 - PRINT_BUFFER_SIZE, "the last piece holds the rest");
    check.equal(read_back(file), 1002, "1002 bytes in the file");
    check.equal(read_back_area[0], ' ', "fill first");
    check.bytes(read_back_area + 997, " 5|\r\n", 5, "the end, translated");
    close_handle(file);
}

// Handle `target` sent to a scratch file for the length of `print`, then restored.
struct Redirected {
    int16_t file;
    int16_t result;
};

// DOS function 45h makes a second handle for the target's device or file, and 46h points the
// target at the scratch file. The scratch file is returned open; the caller reads it and closes
// it.
Redirected redirected(int16_t target, const char* name, int16_t (*print)(), Check& check) {
    const int16_t file = create_scratch_file(name);
    sys_regs.ax_in = 0x4500;
    sys_regs.bx_in = static_cast<uint16_t>(target);
    call_interrupt(0x21);
    const auto saved = static_cast<int16_t>(sys_regs.ax_out);
    check.truth((sys_regs.flags_out & CARRY_FLAG) == 0, "handle saved");
    sys_regs.ax_in = 0x4600;
    sys_regs.bx_in = static_cast<uint16_t>(file);
    sys_regs.cx_in = static_cast<uint16_t>(target);
    call_interrupt(0x21);
    check.truth((sys_regs.flags_out & CARRY_FLAG) == 0, "handle redirected");
    const int16_t result = print();
    // The target must get its old destination back before the saved handle is closed, since that
    // handle is the only one kept here that still refers to it.
    sys_regs.ax_in = 0x4600;
    sys_regs.bx_in = static_cast<uint16_t>(saved);
    sys_regs.cx_in = static_cast<uint16_t>(target);
    call_interrupt(0x21);
    check.truth((sys_regs.flags_out & CARRY_FLAG) == 0, "handle restored");
    close_handle(saved);
    return {file, result};
}

void console_goes_to_handle_1(Check& check) {
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // that redirected takes.
    const Redirected translated = redirected(1, "RIGPRT8.TMP", [] { return print_console("abc\n"_fmt); }, check);
    check.equal(translated.result, 5, "five bytes written");
    check_file(check, translated.file, "abc\r\n");
    close_handle(translated.file);
    // Declared only now so that the first half runs with translation on; it lasts until the
    // function returns.
    const ModeScope mode(0);
    const Redirected plain = redirected(1, "RIGPRT9.TMP", [] { return print_console("abc\n"_fmt); }, check);
    check.equal(plain.result, 4, "four bytes written");
    check_file(check, plain.file, "abc\n");
    close_handle(plain.file);
}

void handle_2_is_standard_error(Check& check) {
    const Redirected error =
        redirected(2, "RIGPRTA.TMP", [] { return print_handle(2, "err %D\n"_fmt, int16_t{2}); }, check);
    check.equal(error.result, 7, "seven bytes written");
    check_file(check, error.file, "err 2\r\n");
    close_handle(error.file);
}

constexpr Scenario print_scenarios[] = {
    {"print_handle translates line feeds", handle_translates_by_default},
    {"mode 0 translates none", mode_0_translates_nothing},
    {"mode 2 translates only the arguments'", mode_2_translates_arguments_only},
    {"numbers with fill", numbers_and_fill},
    {"the most negative width gives no fill", most_negative_width},
    {"an empty text makes one write of 0", empty_text_still_writes},
    {"a rejected handle", rejected_handle},
    {"524 bytes go in one write", full_buffer_in_one_write},
    {"a longer text goes in pieces", long_text_in_pieces},
    {"print_console writes to handle 1", console_goes_to_handle_1},
    {"print_handle 2 writes to standard error", handle_2_is_standard_error},
};

}  // namespace

// The scenario list is a template argument, so a new scenario runs only once it has a row there.
extern const Suite format_print_suite = scenario_suite<print_scenarios>("print front ends");

}  // namespace rig::test
