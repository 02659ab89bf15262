// The number readers, their n-limited twins and the powers.
#include "cases/case.h"
#include "rig/text/parse.h"
#include "rig/text/power.h"

namespace rig::test {

namespace {

enum class Reader : uint8_t { DECIMAL, OCTAL, HEX, LONG, FIXED };

// The reader's result as a 32-bit number; the hexadecimal one is unsigned.
int32_t read_whole(Reader reader, const char* text, int16_t places) {
    // Each result widens to 32 bits by its own type's sign. FFFF from the hexadecimal reader stays
    // 65535, while 65535 from the decimal reader arrives as -1. Only FIXED uses `places`.
    switch (reader) {
    case Reader::DECIMAL: return parse_decimal(text);
    case Reader::OCTAL: return parse_octal(text);
    case Reader::HEX: return parse_hex(text);
    case Reader::LONG: return parse_long(text);
    case Reader::FIXED: return parse_fixed(text, places);
    }
    // Reached only by a value that is none of the enumerators; it gives that path a return value.
    return 0;
}

// The text is writable here, so the caller must pass a buffer of its own and not a literal from
// the table.
int32_t read_limited(Reader reader, char* text, int16_t places, int16_t n) {
    switch (reader) {
    case Reader::DECIMAL: return parse_decimal_n(text, n);
    case Reader::OCTAL: return parse_octal_n(text, n);
    case Reader::HEX: return parse_hex_n(text, n);
    case Reader::LONG: return parse_long_n(text, n);
    case Reader::FIXED: return parse_fixed_n(text, places, n);
    }
    return 0;
}

// ---- The readers ----------------------------------------------------------------------

struct ReaderCase {
    const char* name;
    Reader reader;
    const char* text;
    // The number of decimal places kept in the result: "12.345" with 2 places is 1234. Missing
    // digits count as zeros, so "12" gives 1200. Rows for the other readers hold 0.
    int16_t places;
    int32_t expected;
};

constexpr auto D = Reader::DECIMAL;
// This O is a constant, while text_line_cases.cpp uses the same letter for a type; both lie in
// unnamed namespaces, so they do not clash.
constexpr auto O = Reader::OCTAL;
constexpr auto H = Reader::HEX;
constexpr auto L = Reader::LONG;
constexpr auto F = Reader::FIXED;

// Overflow keeps the low bits: decimal 1000000 less 15 times 65536 is 16960, and 10000000000 less
// twice 2 to the 32 is 1410065408. Fixed results are cut toward zero, so -1.239 gives -123. Only
// spaces may come before the number, and a minus sign must stand directly before the digits or the
// full stop. The lowest 32-bit number is written as -2147483647 - 1 because 2147483648 does not
// fit the type before the minus is applied. "12\x80" "34" is split so that 3 and 4 do not join the
// escape.
constexpr ReaderCase reader_cases[] = {
    {"decimal", D, "123", 0, 123},
    {"decimal after spaces, ended by a letter", D, "  -45x", 0, -45},
    {"decimal: a lone minus sign", D, "-", 0, 0},
    {"decimal: no plus sign", D, "+7", 0, 0},
    {"decimal: a space after the minus sign", D, "- 7", 0, 0},
    {"decimal: two minus signs", D, "--7", 0, 0},
    {"decimal: a tab is no space", D, "\t9", 0, 0},
    {"decimal: the empty text", D, "", 0, 0},
    {"decimal: a full stop ends it", D, "12.9", 0, 12},
    {"decimal 32768 wraps", D, "32768", 0, -32768},
    {"decimal 65535 wraps", D, "65535", 0, -1},
    {"decimal 65536 wraps", D, "65536", 0, 0},
    {"decimal -32768", D, "-32768", 0, -32768},
    {"decimal: digits far past 16 bits", D, "1000000", 0, 16960},
    {"decimal: the codes next to the digits", D, "7/8:9", 0, 7},
    {"octal", O, "17", 0, 15},
    {"octal negative", O, "-17", 0, -15},
    {"octal 777", O, "777", 0, 511},
    {"octal: 8 is no digit", O, "8", 0, 0},
    {"octal: 9 ends it", O, "179", 0, 15},
    {"octal 177777 wraps", O, "177777", 0, -1},
    {"octal 200000 wraps", O, "200000", 0, 0},
    {"hex lower case", H, "ff", 0, 255},
    {"hex upper case", H, "FF", 0, 255},
    {"hex mixed case", H, "aBcD", 0, 0xABCD},
    {"hex: no sign", H, "-1F", 0, 0},
    {"hex: G ends it", H, "1G", 0, 1},
    {"hex: g ends it", H, "fg", 0, 15},
    {"hex: the codes next to the letters", H, "A@", 0, 10},
    {"hex: the code before a", H, "c`", 0, 12},
    {"hex: the colon", H, "9:", 0, 9},
    {"hex 10000 wraps", H, "10000", 0, 0},
    {"hex FFFF", H, "  FFFF", 0, 0xFFFF},
    {"hex: no prefix", H, "0x1F", 0, 0},
    {"long 2147483647", L, "2147483647", 0, 2147483647},
    {"long 2147483648 wraps", L, "2147483648", 0, -2147483647 - 1},
    {"long 4294967295 wraps", L, "4294967295", 0, -1},
    {"long 4294967296 wraps", L, "4294967296", 0, 0},
    {"long -2147483648", L, "-2147483648", 0, -2147483647 - 1},
    {"long far past 32 bits", L, "99999999999", 0, 1215752191},
    {"long: a byte 80h ends it", L, "12\x80" "34", 0, 12},
    {"long: a byte FFh ends it", L, "-5\xFF", 0, -5},
    {"fixed 12.345, 2 places", F, "12.345", 2, 1234},
    {"fixed 12, 2 places", F, "12", 2, 1200},
    {"fixed 12.3x", F, "12.3x", 2, 1230},
    {"fixed 1.", F, "1.", 2, 100},
    {"fixed .5", F, ".5", 2, 50},
    {"fixed -1.239", F, "-1.239", 2, -123},
    {"fixed -.5", F, "-.5", 2, -50},
    {"fixed after spaces, 1 place", F, "  -0.5", 1, -5},
    {"fixed: a second full stop", F, "1.2.3", 3, 1200},
    {"fixed: a space before the fraction", F, "5 .5", 1, 50},
    {"fixed 12.9, 0 places", F, "12.9", 0, 12},
    {"fixed 1.999 is cut, not rounded", F, "1.999", 2, 199},
    {"fixed: no plus sign", F, "+5", 2, 0},
    {"fixed: the empty text", F, "", 2, 0},
    {"fixed: a lone full stop", F, ".", 2, 0},
    {"fixed 1000000, 4 places, wraps", F, "1000000", 4, 1410065408},
    {"fixed 1, 10 places, wraps", F, "1", 10, 1410065408},
    {"fixed: 40 places leave 0", F, "1.5", 40, 0},
    {"fixed: negative places read whole units", F, "12.75", -1, 12},
    {"fixed: negative places, negative number", F, "-3.99", -300, -3},
};

void run_reader_case(const ReaderCase& c, Check& check) {
    check.equal(read_whole(c.reader, c.text, c.places), c.expected, "result");
}

// ---- The n-limited twins --------------------------------------------------------------

struct LimitedCase {
    const char* name;
    Reader reader;
    const char* text;
    int16_t places;
    // Counts characters from the start of the text, spaces and sign included: "  42" with 3 reads
    // two spaces and the 4. A negative number reads nothing, like 0.
    int16_t n;
    int32_t expected;
};

// The same three characters 123 give 83 in octal (64 + 16 + 3) and 291 in hexadecimal (256 + 32 +
// 3). For fixed numbers the full stop counts too: 4 characters of "12.345" are "12.3", which at 2
// places is 1230. The limit applies before any wrapping, so "655351" cut to 5 characters is 65535,
// or -1.
constexpr LimitedCase limited_cases[] = {
    {"decimal, 3 of 12345", D, "12345", 0, 3, 123},
    {"octal, 3 of 12345", O, "12345", 0, 3, 83},
    {"hex, 3 of 12345", H, "12345", 0, 3, 291},
    {"long, 3 of 12345", L, "12345", 0, 3, 123},
    {"fixed, 4 of 12.345", F, "12.345", 2, 4, 1230},
    {"fixed, 2 of 12.345", F, "12.345", 2, 2, 1200},
    {"n = 0 reads nothing", D, "12345", 0, 0, 0},
    {"n at the terminator", D, "12345", 0, 5, 12345},
    {"n past the terminator", D, "12", 0, 5, 12},
    {"the sign counts", D, "-99", 0, 2, -9},
    {"spaces count", L, "  42", 0, 3, 4},
    {"only spaces within n", L, "   42", 0, 3, 0},
    {"all 32 bits come back", L, "4294967295", 0, 10, -1},
    {"wraps within n", D, "655351", 0, 5, -1},
    {"negative n reads nothing", D, "12345", 0, -1, 0},
    {"the most negative n", H, "ff", 0, -32768, 0},
    {"n far past the text", O, "17", 0, 32767, 15},
    {"fixed with negative places", F, "7.5", -2, 3, 7},
};

// A row's text may have at most 23 characters, since the copy into the buffer stops only at the
// text's NUL.
constexpr uint16_t LIMITED_BUFFER = 24;

// The text, its NUL and filler bytes behind it: all of it must come back as it was.
void run_limited_case(const LimitedCase& c, Check& check) {
    char buffer[LIMITED_BUFFER];
    char before[LIMITED_BUFFER];
    // The filler is a digit to every reader, octal included, so reading on behind the NUL could
    // change the number and not go unnoticed.
    for (uint16_t i = 0; i < LIMITED_BUFFER; ++i) buffer[i] = '7';
    // The assignment stands in the condition so that the NUL is copied too before the loop ends;
    // the body has nothing left to do.
    for (uint16_t i = 0; (buffer[i] = c.text[i]) != '\0'; ++i) {
    }
    // Taken after the text is in place and before the call. A twin that marked its limit by
    // writing a NUL into the text and did not put the old byte back would fail the comparison
    // below.
    for (uint16_t i = 0; i < LIMITED_BUFFER; ++i) before[i] = buffer[i];
    check.equal(read_limited(c.reader, buffer, c.places, c.n), c.expected, "result");
    check.bytes(buffer, before, LIMITED_BUFFER, "text unchanged");
}

// ---- Powers ---------------------------------------------------------------------------

struct PowerCase {
    const char* name;
    // Chooses power_of_ten, which takes only the count; the base is then unused and given as 0.
    bool of_ten;
    int16_t base;
    // Unsigned, so there are no negative powers and 65535 is the largest count.
    uint16_t count;
    int32_t expected;
};

// A count of 0 gives 1 even for base 0, as nothing is multiplied. Larger results keep their low 32
// bits: 3 to the 21 is 10460353203, and less twice 2 to the 32 that is 1870418611. Ten to the n
// holds n factors of two, so at 31 only the top bit is left, the lowest negative number, and from
// 32 on the result is 0.
constexpr PowerCase power_cases[] = {
    {"-2 cubed", false, -2, 3, -8},
    {"0 to the 0", false, 0, 0, 1},
    {"0 to the 5", false, 0, 5, 0},
    {"10 to the 10 wraps", false, 10, 10, 1410065408},
    {"2 to the 31", false, 2, 31, -2147483647 - 1},
    {"2 to the 32", false, 2, 32, 0},
    {"3 to the 21 wraps", false, 3, 21, 1870418611},
    {"-7 to the 11 wraps", false, -7, 11, -1977326743},
    {"-32768 squared", false, -32768, 2, 1073741824},
    {"-1, odd count", false, -1, 65535, -1},
    {"-1, even count", false, -1, 65534, 1},
    {"ten to the 0", true, 0, 0, 1},
    {"ten to the 9", true, 0, 9, 1000000000},
    {"ten to the 10", true, 0, 10, 1410065408},
    {"ten to the 11", true, 0, 11, 1215752192},
    {"ten to the 31", true, 0, 31, -2147483647 - 1},
    {"ten to the 32", true, 0, 32, 0},
    {"ten to the 65535", true, 0, 65535, 0},
};

void run_power_case(const PowerCase& c, Check& check) {
    check.equal(c.of_ten ? power_of_ten(c.count) : power_long(c.base, c.count), c.expected, "result");
}

}  // namespace

extern const Suite reader_suite = table_suite<reader_cases, run_reader_case>("number readers");
extern const Suite limited_reader_suite = table_suite<limited_cases, run_limited_case>("first n characters");
extern const Suite power_suite = table_suite<power_cases, run_power_case>("powers");

}  // namespace rig::test
