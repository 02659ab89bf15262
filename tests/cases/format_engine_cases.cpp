// The format engine: grammar, text conversions, fill, newline translation and the
// argument cursor. A trailing "|%D" of 7 shows where the cursor was left.
#include "cases/format_support.h"

namespace rig::test {

namespace {

using namespace format_cases;

// Drives the format engine from a table whose rows each pair a format text and its argument words
// with the exact bytes expected, plus a newline mode where the row depends on one. The runner
// named in the suite at the end takes the rows, so a new case is just a new row. Argument order
// matters: star widths and precisions come before the value they shape, and long or far values
// take two words. Counted strings begin with an octal count byte, as in "\3abc"; a text starting
// with a digit from 0 to 7 would be swallowed by that escape.
constexpr FormatCase engine_cases[] = {
    {"empty format", "", args(), ""},
    {"plain text", "abc", args(), "abc"},
    {"codes 80h-FFh copied", "\x80\xE9\xFF", args(), "\x80\xE9\xFF"},
    {"percent pair", "%%", args(), "%"},
    {"outside the set, width dropped", "%5q", args(), "q"},
    {"outside the set: E", "a%Eb", args(), "aEb"},
    {"outside the set: a code above 7Fh", "%\xE9", args(), "\xE9"},
    {"width on a percent", "%5%", args(), "%"},
    {"lower-case letter", "%s", args(s("abc")), "abc"},
    {"lower-case l", "%lD|%D", args(l(70000), w(7)), "70000|7"},
    {"lower-case t", "%tD", args(l(-42)), "42-"},

    // Newline translation.
    {"mode 1: format line feed", "a\nb", args(), "a\r\nb", 1},
    {"mode 2: format line feed kept", "a\nb", args(), "a\nb", 2},
    {"mode 0: string line feed kept", "%S", args(s("x\ny")), "x\ny", 0},
    {"mode 2: string line feed translated", "a\n%S", args(s("x\ny")), "a\nx\r\ny", 2},
    {"mode 1: CR LF in the format", "a\r\nb", args(), "a\r\r\nb", 1},
    {"mode 1: CR LF in a string", "%S", args(s("\r\n")), "\r\r\n", 1},
    {"mode 1: literal fallback untranslated", "%\n", args(), "\n", 1},
    {"mode 1: %3C line feed, CR counted", "%3C", args(w('\n')), " \r\n", 1},
    {"mode 1: %3S line feed, CR not counted", "%3S", args(s("\n")), "  \r\n", 1},
    {"mode 2: %V line feed translated", "%V", args(s("\2a\n")), "a\r\n", 2},
    {"mode 0: %C line feed kept", "%C", args(w('\n')), "\n", 0},

    // Strings.
    {"null pointer", "%S|", args(w(0)), "|"},
    {"null pointer filled", "%5S|", args(w(0)), "     |"},
    {"precision cuts", "%.3S", args(s("abcdef")), "abc"},
    {"point without digits", "%.S|", args(s("abc")), "|"},
    {"comma precision on a string", "%,2S", args(s("abc")), "ab"},
    {"left-justified", "%-6S|", args(s("ab")), "ab    |"},
    {"zero-filled string", "%06S", args(s("ab")), "0000ab"},
    {"right-justified", "%6S", args(s("ab")), "    ab"},
    {"text longer than the width", "%2S", args(s("abcd")), "abcd"},
    {"M is S", "%M%m", args(s("ab"), s("cd")), "abcd"},
    {"bytes above 7Fh", "%S", args(s("\xE9t\xE9")), "\xE9t\xE9"},
    {"counted string", "%V", args(s("\3abc")), "abc"},
    {"counted string, precision", "%.2V", args(s("\3abc")), "ab"},
    {"counted string, count below the bytes", "%V", args(s("\2abc")), "ab"},
    {"counted string, null pointer", "%3V|", args(w(0)), "   |"},
    {"counted string, width", "%-5V|", args(s("\3abc")), "abc  |"},
    {"far string", "%LS|%D", args(far_s("abc"), w(7)), "abc|7"},
    {"far string, precision and width", "%5.2LS|%D", args(far_s("abc"), w(7)), "   ab|7"},
    {"far null pointer", "%3LS|%D", args(l(0), w(7)), "   |7"},
    {"far counted string", "%LV|%D", args(far_s("\2abc"), w(7)), "ab|7"},

    // Characters.
    {"character", "%C", args(w('x')), "x"},
    {"character, left-justified", "%-3C|", args(w('x')), "x  |"},
    {"character from the low byte", "%C", args(w(0x1241)), "A"},
    {"NUL character counted, not written", "%5C|", args(w(0)), "    |"},
    {"long character: two words", "%LC|%D", args(l(0x55551241), w(7)), "A|7"},

    // Float hook.
    {"float", "%F|%D", args(dbl(), w(7)), "***|7"},
    {"float filled", "%5F", args(dbl()), "  ***"},
    {"float, zero fill and precision", "%06.2F", args(dbl()), "000***"},
    {"float after L: four words", "%LF|%D", args(dbl(), w(7)), "***|7"},

    // Widths and the argument cursor.
    {"star width", "%*S|", args(w(6), s("ab")), "    ab|"},
    {"negative star width: no fill", "%*S|", args(w(-6), s("ab")), "ab|"},
    {"star width, left-justified", "%-*S|", args(w(4), s("ab")), "ab  |"},
    {"star precision", "%.*S", args(w(2), s("abcdef")), "ab"},
    {"negative star precision: no limit", "%.*S", args(w(-1), s("abcdef")), "abcdef"},
    {"most negative width never wraps into fill", "%*S|", args(w(-32768), s("ab")), "ab|"},
    {"star width and precision", "%*.*S", args(w(6), w(2), s("abcdef")), "    ab"},
    {"star width before a letter outside the set", "%*q|%D", args(w(9), w(7)), "q|7"},
    {"L before a percent: two words", "%L%|%D", args(l(0), w(7)), "%|7"},
    {"L before T, then T", "%LTD", args(l(-42)), "42-"},
    {"L after T is the letter", "%TL|%D", args(l(0), w(7)), "L|7"},
    {"width past 65535 wraps", "%65541S", args(s("ab")), "   ab"},
    {"width past 32767 is negative", "%40000S", args(s("ab")), "ab"},
    {"'-' after '0' is the letter", "%0-5D", args(), "-5D"},
    {"'0' after '-' is the flag", "%-05S|", args(s("ab")), "ab   |"},
    {"star after a digit width is the letter", "%5*|%D", args(w(7)), "*|7"},

    // A format text that ends inside a directive: nothing more is written.
    {"ends after '%'", "ab%", args(), "ab"},
    {"ends after flags and precision", "ab%-05.3", args(), "ab"},
    {"ends after L", "ab%L", args(), "ab"},
    {"ends after T", "ab%5T", args(), "ab"},
    {"ends after a star", "ab%*", args(w(5)), "ab"},
};

}  // namespace

// Table and runner are both template arguments, so the table has to stay a constant with static
// storage. A const at namespace scope is private to its source file by default; extern is what
// lets another file name the suite. When changing a row, work its width out by hand: "%65541S"
// wraps at 65536 to 5, so "ab" gets three spaces, and "%5C|" with a NUL gets four, because the NUL
// counts as one character yet is not written. In mode 1, "%3C" with a line feed gets one space, as
// CR and LF both count, but "%3S" gets two.
extern const Suite format_engine_suite = table_suite<engine_cases, format_cases::run_format_case>("format engine");

}  // namespace rig::test
