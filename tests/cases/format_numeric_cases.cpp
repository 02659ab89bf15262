// The numeric letters: digits in four bases and two widths, signs, fixed point, grouping,
// trailing sign and zero suppression.
#include "cases/format_support.h"

namespace rig::test {

namespace {

using namespace format_cases;

// Checks how numbers become text: each row gives a directive, its argument words and the exact
// characters expected, and the suite at the end hands the rows to the same runner as the other
// format tables. Rows that end in a second directive prove how many words the first one took, and
// a closing bar makes trailing spaces visible. Values after L or T are passed as two words, the
// rest as one. The constant here is built by subtraction because the minus sign is an operator
// applied to a positive literal, and 2147483648 does not fit in int32_t.
constexpr int32_t LONG_MIN_VALUE = -2147483647 - 1;

// What counts toward the width differs by feature. The minus sign, the zeros and the point count:
// "%8.2D" of -5 makes the five characters "-0.05" and gets three spaces. Commas do not: "%10,LD"
// of 1234567 is filled by three for its seven digits, then grows to twelve characters. A trailing
// sign does not either, so "%6TD" of -42 gives seven. Grouping starts at five characters with the
// sign included, so -1234 gets a comma and 1234 none. Widths are signed 16-bit values: 40000
// becomes -25536, which gives no fill.
constexpr FormatCase numeric_cases[] = {
    {"zero", "%D", args(w(0)), "0"},
    {"suppressed zero", "%Z|", args(w(0)), "|"},
    {"suppressed zero, filled", "%5Z|", args(w(0)), "     |"},
    {"suppressed zero, zero-filled", "%05Z|", args(w(0)), "00000|"},
    {"suppression only for zero", "%Z", args(w(7)), "7"},
    {"suppression, negative", "%Z", args(w(-3)), "-3"},
    {"suppressed zero consumes its word", "%Z%D", args(w(0), w(5)), "5"},
    {"suppressed long zero consumes two words", "%LZ|%D", args(l(0), w(5)), "|5"},
    {"negative", "%D", args(w(-42)), "-42"},
    {"negative filled", "%5D", args(w(-42)), "  -42"},
    {"negative left-justified", "%-5D|", args(w(-42)), "-42  |"},
    {"FFFFh unsigned", "%U", args(w(0xFFFF)), "65535"},
    {"FFFFh signed", "%D", args(w(0xFFFF)), "-1"},
    {"8000h signed", "%D", args(w(0x8000)), "-32768"},
    {"hex", "%X", args(w(255)), "FF"},
    {"hex, lower-case letter, upper-case digits", "%x", args(w(0xABCD)), "ABCD"},
    {"binary", "%B", args(w(5)), "101"},
    {"binary, all ones", "%B", args(w(0xFFFF)), "1111111111111111"},
    {"octal", "%O", args(w(8)), "10"},
    {"octal, largest", "%o", args(w(0xFFFF)), "177777"},
    {"unsigned zero", "%U", args(w(0)), "0"},
    {"long most negative", "%LD", args(l(LONG_MIN_VALUE)), "-2147483648"},
    {"long hex of -1", "%LX", args(l(-1)), "FFFFFFFF"},
    {"long unsigned largest", "%LU", args(lu(0xFFFFFFFFu)), "4294967295"},
    {"long binary", "%LB", args(lu(0x80000001u)), "10000000000000000000000000000001"},
    {"long octal", "%LO", args(lu(0xFFFFFFFFu)), "37777777777"},
    {"long, then a word", "%LD|%D", args(l(100000), w(7)), "100000|7"},
    {"zero-filled", "%05D", args(w(42)), "00042"},
    {"zero-filled negative: sign first", "%05D", args(w(-42)), "-0042"},
    {"zero-filled negative, narrow width", "%03D", args(w(-42)), "-42"},
    {"zero-filled, left-justified", "%-05D|", args(w(-42)), "-42  |"},
    {"star width on a number", "%*D", args(w(4), w(7)), "   7"},
    {"negative star width on a number: no fill", "%-*D|", args(w(-6), w(-7)), "-7|"},
    {"width past 32767 on a number is negative", "%040000LX|", args(l(255)), "FF|"},

    // Fixed point.
    {"fixed point, one digit", "%.2D", args(w(5)), "0.05"},
    {"fixed point, negative", "%.2D", args(w(-5)), "-0.05"},
    {"fixed point, many digits", "%.2D", args(w(12345)), "123.45"},
    {"fixed point, zero", "%.2D", args(w(0)), "0.00"},
    {"fixed point, precision 0", "%.0D", args(w(7)), "7"},
    {"fixed point, as many digits as precision", "%.3D", args(w(123)), "0.123"},
    {"fixed point, zeros between", "%.5D", args(w(123)), "0.00123"},
    {"fixed point in hex", "%.2X", args(w(0x1234)), "12.34"},
    {"fixed point, long", "%.3LD", args(l(-1234567)), "-1234.567"},
    {"fixed point, width counts zeros and point", "%8.2D|", args(w(-5)), "   -0.05|"},
    {"fixed point, zero-filled negative", "%08.2D", args(w(-5)), "-0000.05"},
    {"fixed point, star precision", "%.*D", args(w(1), w(123)), "12.3"},
    {"negative star precision: no point", "%.*D", args(w(-1), w(12345)), "12345"},

    // Grouping.
    {"grouping, four digits unchanged", "%,D", args(w(1234)), "1234"},
    {"grouping, five digits", "%,D", args(w(12345)), "12,345"},
    {"grouping, long", "%,LD", args(l(1234567)), "1,234,567"},
    {"grouping, negative long", "%,LD", args(l(-123456)), "-123,456"},
    {"grouping, the sign counts toward five", "%,LD", args(l(-1234)), "-1,234"},
    {"grouping, sign and three digits", "%,D", args(w(-123)), "-123"},
    {"grouping, most negative word", "%,D", args(w(-32768)), "-32,768"},
    {"grouping with a fraction", "%,2LD", args(l(123456789)), "1,234,567.89"},
    {"grouping, commas not counted", "%10,LD|", args(l(1234567)), "   1,234,567|"},
    {"grouping in hex", "%,LX", args(lu(0xFFFFFFFFu)), "FF,FFF,FFF"},
    {"grouping past 20 characters", "%,LB", args(lu(0xFFFFFFFFu)),
     "11,111,111,111,111,111,111,111,111,111,111"},
    {"grouping, binary with a fraction", "%,3LB", args(lu(0xFFFFFFFFu)),
     "11,111,111,111,111,111,111,111,111,111.111"},
    {"grouping, negative star precision", "%,*LD", args(w(-1), l(1234567)), "1,234,567"},

    // Trailing sign.
    {"trailing sign, negative", "%TD", args(l(-42)), "42-"},
    {"trailing sign, positive", "%TD|", args(l(42)), "42 |"},
    {"trailing sign not counted", "%6TD|", args(l(-42)), "    42-|"},
    {"trailing sign, zero-filled", "%05TD", args(l(-42)), "00042-"},
    {"trailing sign on hex: a space", "%TX|", args(l(255)), "FF |"},
    {"trailing sign on binary", "%TB|", args(l(5)), "101 |"},
    {"trailing sign, suppressed zero", "%5TZ|", args(l(0)), "     |"},
    {"trailing sign with grouping", "%,TD", args(l(-1234567)), "1,234,567-"},
    {"trailing sign with a fraction", "%.2TD", args(l(-5)), "0.05-"},
};

}  // namespace

// Sits outside the unnamed namespace and is marked extern so that other source files can link to
// it; the table itself stays private and is reached through this object alone.
extern const Suite format_numeric_suite = table_suite<numeric_cases, format_cases::run_format_case>("numeric directives");

}  // namespace rig::test
