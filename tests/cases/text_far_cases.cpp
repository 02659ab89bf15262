// Case conversion, the far text and block routines, and the path conversion, on texts in
// the data segment.
#include "cases/case.h"
#include "cases/text_scratch.h"
#include "rig/text/case.h"
#include "rig/text/dos_path.h"
#include "rig/text/far_memory.h"
#include "rig/text/far_text.h"

namespace rig::test {

namespace {

// The texts are copied in with their NULs, so a row's text may have at most 31 characters. The
// case conversion rows need one byte more behind the NUL, since that byte is checked too.
constexpr uint16_t TEXT_ROOM = 32;
using Text = platform::NearBuffer<TEXT_ROOM>;

// ---- Case conversion ------------------------------------------------------------------

struct CaseCase {
    const char* name;
    const char* text;
    // Both expected results start from a fresh copy of the text, so neither conversion sees the
    // other's output.
    const char* upper;
    const char* lower;
};

// The characters @ and [ lie just outside A-Z, and ` and { just outside a-z, so a range test that
// is off by one changes one of them. The bytes from 80h up must come back as they were: no code
// page's accented letters are converted.
constexpr CaseCase case_cases[] = {
    {"letters, punctuation and digits", "Hello, World! 09 az", "HELLO, WORLD! 09 AZ", "hello, world! 09 az"},
    {"the codes around the letters", "@AZ[`az{", "@AZ[`AZ{", "@az[`az{"},
    {"7Fh and bytes 80h-FFh", "\x7F\x80\xC1\xE1\xFF", "\x7F\x80\xC1\xE1\xFF", "\x7F\x80\xC1\xE1\xFF"},
    {"the empty text", "", "", ""},
};

// Behind the NUL lie letters of both cases, which must stay as they are.
void run_case_case(const CaseCase& c, Check& check) {
    const bool to_upper[] = {true, false};
    for (const bool upper : to_upper) {
        Text text;
        // Capitals at even places and small letters at odd ones give each conversion letters it
        // would change if it ran on past the NUL.
        for (uint16_t i = 0; i < TEXT_ROOM; ++i) text.data()[i] = (i & 1) != 0 ? 'q' : 'Q';
        const FarPtr start = near_copy(text, c.text);
        const FarPtr result = upper ? str_upper(start) : str_lower(start);
        check.truth(result == start, "returns its argument");
        check.text(text.data(), upper ? c.upper : c.lower, upper ? "upper-cased" : "lower-cased");
        uint16_t end = 0;
        while (c.text[end] != '\0') ++end;
        // The NUL is at `end`, so the filler starts at end + 1. The texts are 19, 8, 5 and 0
        // characters long, which puts the checked byte at 20, 9, 6 and 1: Q, q, Q and q, a letter
        // of each case for both conversions.
        check.equal(text.data()[end + 1], ((end + 1) & 1) != 0 ? 'q' : 'Q', "nothing changed behind the NUL");
    }
}

// ---- Comparisons ----------------------------------------------------------------------

enum class Compare : uint8_t { TEXT, TEXT_N, MEMORY };

struct CompareCase {
    const char* name;
    Compare kind;
    const char* a;
    const char* b;
    // Plays no part in TEXT rows. It is the most characters compared for TEXT_N, and the block
    // length in bytes for MEMORY.
    uint16_t count;
    // Zero for equal, otherwise the place of the first difference counted from 1, negative when
    // a's byte is the smaller. "ab" against "abc" differs at the third byte, NUL against c, hence
    // -3.
    int16_t expected;
};

// Order is by unsigned byte value: FFh is above 01h, and A (41h) is below a (61h). In TEXT and
// TEXT_N rows the NUL takes part as a byte and ends the comparison, which is why a count of FFFFh
// still gives 0 for two equal short texts.
constexpr CompareCase compare_cases[] = {
    {"equal texts", Compare::TEXT, "abc", "abc", 0, 0},
    {"a beginning compares smaller past its end", Compare::TEXT, "ab", "abc", 0, -3},
    {"a longer text compares greater", Compare::TEXT, "abc", "ab", 0, 3},
    {"a greater last byte", Compare::TEXT, "abd", "abc", 0, 3},
    {"two empty texts", Compare::TEXT, "", "", 0, 0},
    {"the empty text against x", Compare::TEXT, "", "x", 0, -1},
    {"x against the empty text", Compare::TEXT, "x", "", 0, 1},
    {"upper case is smaller", Compare::TEXT, "Abc", "abc", 0, -1},
    {"bytes compare unsigned", Compare::TEXT, "a\xFF", "a\x01", 0, 2},
    {"bytes compare unsigned, the other way", Compare::TEXT, "a\x01", "a\xFF", 0, -2},
    {"n within the equal part", Compare::TEXT_N, "abcdx", "abcde", 4, 0},
    {"n reaching the difference", Compare::TEXT_N, "abcdx", "abcde", 5, 5},
    {"n past both texts", Compare::TEXT_N, "abc", "abd", 100, -3},
    {"n = 3, a beginning of the other", Compare::TEXT_N, "abc", "abcde", 3, 0},
    {"n = 4, a beginning of the other", Compare::TEXT_N, "abc", "abcde", 4, -4},
    {"n = 0", Compare::TEXT_N, "x", "y", 0, 0},
    {"n = FFFFh", Compare::TEXT_N, "same", "same", 0xFFFF, 0},
    {"blocks equal in 3", Compare::MEMORY, "abcdef", "abcxef", 3, 0},
    {"blocks differ at 4", Compare::MEMORY, "abcdef", "abcxef", 4, -4},
    {"blocks differ at 4 of 6", Compare::MEMORY, "abcdef", "abcxef", 6, -4},
    {"blocks swapped", Compare::MEMORY, "abcxef", "abcdef", 6, 4},
    {"blocks, count 0", Compare::MEMORY, "x", "y", 0, 0},
    {"blocks go on past a NUL", Compare::MEMORY, "a\0b", "a\0c", 3, -3},
};

void run_compare_case(const CompareCase& c, Check& check) {
    Text a;
    Text b;
    const FarPtr x = near_copy(a, c.a);
    const FarPtr y = near_copy(b, c.b);
    // Blocks are copied with their full count, NULs included.
    for (uint16_t i = 0; c.kind == Compare::MEMORY && i < c.count && i < TEXT_ROOM; ++i) {
        // Both literals are read for the full count, so a MEMORY row's count must not go past the
        // closing NUL of the shorter one.
        a.data()[i] = c.a[i];
        b.data()[i] = c.b[i];
    }
    int16_t result = 0;
    switch (c.kind) {
    case Compare::TEXT: result = far_compare(x, y); break;
    case Compare::TEXT_N: result = far_compare_n(x, y, c.count); break;
    case Compare::MEMORY: result = far_memory_compare(x, y, c.count); break;
    }
    check.equal(result, c.expected, "position code");
}

// ---- Moves, copies, lengths, uniformity, paths ----------------------------------------

FarPtr far_of(char* p) { return make_far(platform::data_segment(), platform::near_offset(p)); }

// Bytes 0-4 go to 2-6, so bytes 2-4 are both source and destination. Copying from the first byte
// up would overwrite c before reading it and give "abababahij"; the expected text needs the last
// byte copied first.
void move_up_overlapping(Check& check) {
    Text text;
    near_copy(text, "abcdefghij");
    const FarPtr result = far_move(far_of(text.data() + 2), far_of(text.data()), 5);
    check.text(text.data(), "ababcdehij", "moved up intact");
    check.truth(result == far_of(text.data() + 2), "returns the destination");
}

// The mirror of the move up: bytes 2-6 go to 0-4. Here the first byte must be copied first, as
// going from the last byte down would give "gfgfgfghij".
void move_down_overlapping(Check& check) {
    Text text;
    near_copy(text, "abcdefghij");
    far_move(far_of(text.data()), far_of(text.data() + 2), 5);
    check.text(text.data(), "cdefgfghij", "moved down intact");
}

// The destination lies once above and once below the source, so a count of 0 is tried for both
// copy directions.
void move_nothing(Check& check) {
    Text text;
    near_copy(text, "abcdefghij");
    far_move(far_of(text.data() + 1), far_of(text.data()), 0);
    far_move(far_of(text.data()), far_of(text.data() + 1), 0);
    check.text(text.data(), "abcdefghij", "count 0 moves nothing");
}

// The direction comes from the offsets alone: a higher destination offset in another
// segment that names the same bytes still copies from the last byte down.
void move_direction_by_offsets(Check& check) {
    Text text;
    near_copy(text, "abcdefghij");
    const FarPtr source = far_of(text.data());
    // One segment step is 16 bytes, so a segment lower by 1 with an offset higher by 16 names the
    // same byte, and the further 2 shifts the destination as in move_up_overlapping. This holds as
    // long as the offset plus 18 does not wrap past FFFFh.
    const FarPtr same_bytes_lower_segment = make_far(static_cast<uint16_t>(source.segment - 1), static_cast<uint16_t>(source.offset + 16 + 2));
    far_move(same_bytes_lower_segment, source, 5);
    check.text(text.data(), "ababcdehij", "copied from the last byte down");
}

void copy_overlapping(Check& check) {
    Text text;
    near_copy(text, "abcdef");
    // The six letters and the NUL land on bytes 2-8. Stars at 7 and 8 are therefore overwritten,
    // and the one at 9 is the first byte that must survive.
    text.data()[7] = '*';
    text.data()[8] = '*';
    text.data()[9] = '*';
    // The source's NUL at byte 6 is itself overwritten by the copy. A copy from the first byte up
    // that watched for the NUL on the way would lose it before reaching it, so the end has to be
    // found before anything is written.
    const FarPtr result = far_copy(far_of(text.data() + 2), far_of(text.data()));
    check.text(text.data(), "ababcdef", "copied two bytes on");
    check.equal(text.data()[9], '*', "nothing written past the NUL");
    check.truth(result == far_of(text.data() + 2), "returns the destination");
}

void copy_stops_after_the_nul(Check& check) {
    Text source;
    Text destination;
    near_copy(source, "abc");
    near_copy(destination, "zzzzzz");
    far_copy(far_of(destination.data()), far_of(source.data()));
    // Seven bytes are compared: abc, the NUL at 3, the old z at 4 and 5, and the old NUL at 6. A
    // comparison ending at the first NUL would miss the last three.
    check.bytes(destination.data(), "abc\0zz", 7, "the text, its NUL, the rest as it was");
}

void concat_joins(Check& check) {
    Text head;
    Text tail;
    near_copy(head, "head");
    near_copy(tail, "tail");
    const FarPtr start = far_of(head.data());
    // The result is the start of the head, not the place where the tail was added. The head's
    // buffer must have room for both texts and one NUL, here 9 of 32 bytes.
    check.truth(far_concat(start, far_of(tail.data())) == start, "returns the start of the joined text");
    check.text(head.data(), "headtail", "joined");
    check.equal(far_length(start), 8, "joined length");
}

void concat_onto_empty(Check& check) {
    Text head;
    Text tail;
    near_copy(head, "");
    near_copy(tail, "tail");
    far_concat(far_of(head.data()), far_of(tail.data()));
    check.text(head.data(), "tail", "the source alone");
}

void lengths(Check& check) {
    Text text;
    check.equal(far_length(near_copy(text, "")), 0, "the empty text");
    check.equal(far_length(near_copy(text, "abc")), 3, "abc");
    check.equal(far_length(near_copy(text, "\xFF\x80")), 2, "high bytes count");
}

void uniformity(Check& check) {
    Text text;
    const FarPtr block = near_copy(text, "    x");
    // The result is 0 when all the bytes counted equal the character and 1 otherwise; unlike the
    // comparisons it gives no position. A count of 0 finds no difference.
    check.equal(far_differs(block, ' ', 4), 0, "four spaces");
    check.equal(far_differs(block, ' ', 5), 1, "the x differs");
    check.equal(far_differs(block, ' ', 0), 0, "count 0");
    // The low byte of 4120h is 20h, the space, so the four spaces still match.
    check.equal(far_differs(block, 0x4120, 4), 0, "the character's high byte is ignored");
    check.equal(far_differs(block, 'x', 5), 1, "the first byte differs");
}

void dos_paths(Check& check) {
    // Each call fills the same buffer, so a result has to be checked before the next call replaces
    // it.
    check.truth(to_dos_path("a/b/c.txt") == dos_path_buffer, "returns the buffer");
    check.text(dos_path_buffer, "a\\b\\c.txt", "slashes become backslashes");
    check.text(to_dos_path("C:\\DOS\\X.EXE"), "C:\\DOS\\X.EXE", "no slashes: an identical copy");
    check.text(to_dos_path("c:/Dos//x/"), "c:\\Dos\\\\x\\", "case and repeated separators kept");
    check.text(to_dos_path(""), "", "the empty text");
}

// 99 characters fit; 100 would not, and give the empty text rather than another path.
void dos_path_limit(Check& check) {
    char text[DOS_PATH_SIZE + 2];
    for (uint16_t i = 0; i < DOS_PATH_SIZE + 1; ++i) text[i] = (i % 4) == 3 ? '/' : 'd';
    // The NUL at index 99 leaves characters 0-98. The last one, at 98, is a d because 98 % 4 is 2,
    // and the first slash is at 3, so the checks below see one kept and one converted character.
    text[DOS_PATH_SIZE - 1] = '\0';
    to_dos_path(text);
    check.equal(dos_path_buffer[DOS_PATH_SIZE - 2], 'd', "99 characters: the last one kept");
    check.equal(dos_path_buffer[3], '\\', "99 characters: converted");
    check.equal(dos_path_buffer[DOS_PATH_SIZE - 1], '\0', "99 characters: the NUL");
    // Index 99 becomes a character again and the NUL moves to 100. The text and its NUL now need
    // 101 bytes, one more than the buffer has.
    text[DOS_PATH_SIZE - 1] = 'd';
    text[DOS_PATH_SIZE] = '\0';
    check.text(to_dos_path(text), "", "100 characters: the empty text");
}

constexpr Scenario far_scenarios[] = {
    {"move up, overlapping", move_up_overlapping},
    {"move down, overlapping", move_down_overlapping},
    {"move of 0 bytes", move_nothing},
    {"move direction by the offsets alone", move_direction_by_offsets},
    {"copy two bytes on", copy_overlapping},
    {"copy ends with the NUL", copy_stops_after_the_nul},
    {"append", concat_joins},
    {"append to the empty text", concat_onto_empty},
    {"lengths", lengths},
    {"uniformity test", uniformity},
    {"paths with backslashes", dos_paths},
    {"paths of 99 and 100 characters", dos_path_limit},
};

}  // namespace

// A const at namespace scope has internal linkage by default; `extern` gives the suites external
// linkage so that other files can refer to them.
extern const Suite case_conversion_suite = table_suite<case_cases, run_case_case>("case conversion");
extern const Suite far_compare_suite = table_suite<compare_cases, run_compare_case>("far comparisons");
extern const Suite far_text_suite = scenario_suite<far_scenarios>("far texts and blocks");

}  // namespace rig::test
