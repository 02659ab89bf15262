// Far routines on texts and blocks that run past offset FFFFh: they go on at offset 0 of
// the same segment, never into the next one. And the pointer utilities.
#include "cases/case.h"
#include "cases/text_scratch.h"
#include "rig/platform/platform.h"
#include "rig/text/case.h"
#include "rig/text/char_class.h"
#include "rig/text/far_memory.h"
#include "rig/text/far_pointer.h"
#include "rig/text/far_text.h"

namespace rig::test {

namespace {

// The segment comes from run_wrap_scenario, fresh for each row and with unknown contents, so a
// scenario writes every byte it later reads or compares.
struct WrapScenario {
    const char* name;
    void (*run)(const ScratchSegment& scratch, Check& check);
};

// The count of 5 takes in the NUL: 'a' and 'b' lie at FFFEh and FFFFh, 'c' and 'd' at 0 and 1, the
// NUL at 2.
void length_across_the_end(const ScratchSegment& s, Check& check) {
    s.put(0xFFFE, "abcd", 5);
    check.equal(far_length(s.at(0xFFFE)), 4, "two bytes before the end, two after");
}

// Comparing 6 bytes covers the terminator too, so a conversion that damaged the NUL at offset 2
// would show.
void case_across_the_end(const ScratchSegment& s, Check& check) {
    s.put(0xFFFD, "aBcDe", 6);
    str_upper(s.at(0xFFFD));
    check.equal(s.mismatch(0xFFFD, "ABCDE", 6), 0, "upper-cased on both sides");
    str_lower(s.at(0xFFFD));
    check.equal(s.mismatch(0xFFFD, "abcde", 6), 0, "lower-cased on both sides");
}

// The 8 bytes include the NUL. Source and destination must not overlap, as the text at `from` is
// still being read while `to` is written.
void copy_across_the_end(Check& check, const ScratchSegment& s, uint16_t from, uint16_t to) {
    s.put(from, "wrapped", 8);
    far_copy(s.at(to), s.at(from));
    check.equal(s.mismatch(to, "wrapped", 8), 0, "copied");
}

// The first copy wraps in its source ("wrap" up to FFFFh, "ped" from 0), the second in its
// destination ("wra", then "pped").
void copies_across_the_end(const ScratchSegment& s, Check& check) {
    copy_across_the_end(check, s, 0xFFFC, 0x0100);
    copy_across_the_end(check, s, 0x0200, 0xFFFD);
    s.put(0xFFF0, "head", 5);
    s.put(0x0300, "-tail-end", 10);
    // The first append stays below the end: it fills FFF4h-FFFCh and puts the NUL at FFFDh. The
    // second starts on that NUL and crosses: "-ta" up to FFFFh, "il-end" at 0-5, the NUL at 6.
    // That makes 4 + 9 + 9 + 1 = 23 bytes.
    far_concat(s.at(0xFFF0), s.at(0x0300));
    far_concat(s.at(0xFFF0), s.at(0x0300));
    check.equal(s.mismatch(0xFFF0, "head-tail-end-tail-end", 23), 0, "appended across the end");
}

// Source FFF8h-FFFFh, destination FFFAh-0001h: overlapping, the destination wrapping.
void overlapping_move_across_the_end(const ScratchSegment& s, Check& check) {
    // Moving up by two needs the last byte copied first; a plain ascending copy would repeat "12"
    // all the way. The "12" at FFF8h lies below the destination and stays, hence ten bytes to
    // compare.
    s.put(0xFFF8, "12345678", 8);
    far_move(s.at(0xFFFA), s.at(0xFFF8), 8);
    check.equal(s.mismatch(0xFFF8, "1212345678", 10), 0, "moved up intact");
    // Now the source wraps as well (FFFCh-0003h) and the move goes down, which needs ascending
    // order. The old "gh" at offsets 2 and 3 lies past the destination and remains.
    s.put(0xFFFC, "abcdefgh", 8);
    far_move(s.at(0xFFFA), s.at(0xFFFC), 8);
    check.equal(s.mismatch(0xFFFA, "abcdefghgh", 10), 0, "moved down intact");
}

void compare_across_the_end(const ScratchSegment& s, Check& check) {
    s.put(0xFFFE, "abcx", 5);
    s.put(0x1000, "abcd", 5);
    // The result is the 1-based position of the first difference, positive when the first
    // operand's byte is greater: 'x' against 'd' at position 4 gives 4. The block comparison below
    // swaps the operands and so gives -4.
    check.equal(far_compare(s.at(0xFFFE), s.at(0x1000)), 4, "texts differ after the end");
    check.equal(far_compare_n(s.at(0xFFFE), s.at(0x1000), 3), 0, "equal up to the end and on");
    check.equal(far_memory_compare(s.at(0x1000), s.at(0xFFFE), 4), -4, "blocks");
    s.put(0xFFFE, "    ", 4);
    check.equal(far_differs(s.at(0xFFFE), ' ', 4), 0, "uniform across the end");
    // This is the fifth byte from FFFEh, just past the four spaces checked before. The expected 1
    // is a flag, not the position, which would be 5.
    s.put(0x0002, "x", 1);
    check.equal(far_differs(s.at(0xFFFE), ' ', 5), 1, "the byte at offset 2 differs");
}

// The two bytes are put separately, so the expected word does not depend on put() wrapping.
void peek_across_the_end(const ScratchSegment& s, Check& check) {
    s.put(0xFFFF, "\x34", 1);
    s.put(0x0000, "\x12", 1);
    check.equal(peek_word(s.at(0).segment, 0xFFFF), 0x1234, "high byte from offset 0");
}

constexpr WrapScenario wrap_scenarios[] = {
    {"length", length_across_the_end},
    {"case conversion", case_across_the_end},
    {"copy and append", copies_across_the_end},
    {"overlapping moves", overlapping_move_across_the_end},
    {"comparisons and uniformity", compare_across_the_end},
    {"a word at offset FFFFh", peek_across_the_end},
};

// The byte where a wrong walk into the next segment would land must stay as it was.
void run_wrap_scenario(const WrapScenario& s, Check& check) {
    // Released by its destructor on every way out, so each scenario gives its 64 KiB back before
    // the next one asks for them.
    const ScratchSegment scratch;
    check.truth(scratch.taken(), "64 KiB of DOS memory");
    // Without a block the segment is 0, and the scenario's writes would land in low memory, where
    // the PC keeps its interrupt vectors.
    if (!scratch.taken()) return;
    // 1000h paragraphs of 16 bytes are 64 KiB, so this is the byte directly after offset FFFFh. It
    // is outside our block and is only read here.
    const FarPtr beyond = make_far(static_cast<uint16_t>(scratch.at(0).segment + 0x1000), 0);
    const uint8_t before = platform::far_read8(beyond);
    s.run(scratch, check);
    check.equal(platform::far_read8(beyond), before, "the next segment untouched");
}

// ---- Position codes of far differences -------------------------------------------------

// The segment holds one byte value but at offset `at`; the blocks from offsets 0 and 1 then
// first differ at 1-based position `at`, the first block's byte being smaller when the odd
// byte is greater. -32768 fits the 16-bit result; +32768 and beyond are told as 32767.
struct FarDifferenceCase {
    const char* name;
    uint16_t at;
    char odd;
    int16_t expected;
};

// The filler is 'q', so 'z' makes the first block smaller and 'a' makes it greater. The rows stand
// on both sides of the 16-bit limit: -32768 is kept, but -32769 becomes -32767, not -32768.
constexpr FarDifferenceCase far_difference_cases[] = {
    {"at 32767, smaller", 32767, 'z', -32767},
    {"at 32767, greater", 32767, 'a', 32767},
    {"at 32768, smaller: -32768 fits", 32768, 'z', -32768},
    {"at 32768, greater: clamped to 32767", 32768, 'a', 32767},
    {"at 32769, smaller: clamped to -32767", 32769, 'z', -32767},
    {"at 65534, greater", 65534, 'a', 32767},
};

void run_far_difference_case(const FarDifferenceCase& c, Check& check) {
    const ScratchSegment s;
    check.truth(s.taken(), "64 KiB of DOS memory");
    if (!s.taken()) return;
    char run[256];
    for (char& b : run) b = 'q';
    // The counter has 32 bits because a 16-bit one would return to 0 before reaching 10000h and
    // never end the loop. 256 divides 64 KiB evenly, so no put wraps.
    for (uint32_t offset = 0; offset < 0x10000; offset += sizeof run) {
        s.put(static_cast<uint16_t>(offset), run, sizeof run);
    }
    s.put(c.at, &c.odd, 1);
    // With FFFFh bytes the blocks are offsets 0-FFFEh and 1-FFFFh, so neither wraps. The second
    // block meets the odd byte one position before the first does, and that meeting decides the
    // result.
    check.equal(far_memory_compare(s.at(0), s.at(1), 0xFFFF), c.expected, "blocks");
    s.put(0xFFFF, "", 1);  // texts of 65535 and 65534 bytes
    check.equal(far_compare(s.at(0), s.at(1)), c.expected, "texts");
    check.equal(far_compare_n(s.at(0), s.at(1), 0xFFFF), c.expected, "texts, at most FFFFh");
}

// ---- Pointer utilities ----------------------------------------------------------------

struct NormalizeCase {
    const char* name;
    FarPtr p;
    FarPtr expected;
};

// A normal pointer has an offset below 10h; the rest moves into the segment. 0100h:0123h gives
// 0100h + 12h = 0112h and offset 3. FFFFh + FFFh = 10FFEh keeps only its low 16 bits, 0FFEh.
constexpr NormalizeCase normalize_cases[] = {
    {"100h:123h", make_far(0x0100, 0x0123), make_far(0x0112, 0x0003)},
    {"FFFFh:FFFFh, the segment wraps", make_far(0xFFFF, 0xFFFF), make_far(0x0FFE, 0x000F)},
    {"already normal", make_far(0x1234, 0x000F), make_far(0x1234, 0x000F)},
    {"offset 10h", make_far(0x0000, 0x0010), make_far(0x0001, 0x0000)},
    {"null", make_far(0x0000, 0x0000), make_far(0x0000, 0x0000)},
};

void run_normalize_case(const NormalizeCase& c, Check& check) {
    const FarPtr n = normalize_far(c.p);
    check.equal(n.segment, c.expected.segment, "segment");
    check.equal(n.offset, c.expected.offset, "offset");
}

void pointer_parts(Check& check) {
    const FarPtr p = make_far(0x1234, 0x5678);
    check.equal(far_segment(p), 0x1234, "segment first");
    check.equal(far_offset(p), 0x5678, "then the offset");
    check.truth(p == make_far(0x1234, 0x5678), "the offset in the low word");
}

// The zero segment stands for the segment of every near object: a byte read through it
// is the near object's byte.
void zero_segment(Check& check) {
    check.equal(segment_or_data(0), platform::data_segment(), "0 gives the data segment");
    check.equal(segment_or_data(7), 7, "7 stays 7");
    check.equal(far_segment_or_data(make_far(0, 0x10)), platform::data_segment(), "far pointer with segment 0");
    check.equal(far_segment_or_data(make_far(0xB800, 0x10)), 0xB800, "far pointer with a segment");
    platform::NearBuffer<2> near;
    near.data()[0] = 'n';
    near.data()[1] = 'N';
    // 'n' is 6Eh and 'N' is 4Eh; the first byte is the low one, giving 4E6Eh.
    check.equal(peek_word(segment_or_data(0), platform::near_offset(near.data())), 0x4E6E, "a near object");
}

// Bytes of 80h and above show that peeks do not extend the sign. The last check raises the segment
// by one and lowers the offset by 16, which names the same address.
void peeks(Check& check) {
    platform::NearBuffer<4> bytes;
    bytes.data()[0] = '\x80';
    bytes.data()[1] = '\xFF';
    bytes.data()[2] = '\x01';
    const uint16_t at = platform::near_offset(bytes.data());
    const uint16_t ds = platform::data_segment();
    check.equal(peek_byte(ds, at), 0x80, "80h is 128");
    check.equal(peek_byte(ds, static_cast<uint16_t>(at + 1)), 0xFF, "FFh is 255");
    check.equal(peek_word(ds, at), 0xFF80, "low byte first");
    check.equal(peek_word(ds, static_cast<uint16_t>(at + 1)), 0x01FF, "an odd address");
    // The same byte by another segment and offset.
    check.equal(peek_byte(static_cast<uint16_t>(ds + 1), static_cast<uint16_t>(at + 1 - 16)), 0xFF,
                "segment x 16 + offset");
}

// The class table is read-only data in the data segment, like every near object.
void class_table_is_near(Check& check) {
    // A byte's entry lies at the table's offset plus the byte's value, so the reads below reach up
    // to the entry for FFh.
    const uint16_t at = platform::near_offset(&char_class);
    const uint16_t ds = platform::data_segment();
    check.equal(peek_byte(ds, static_cast<uint16_t>(at + ' ')), 0x48, "the space");
    check.equal(peek_byte(ds, static_cast<uint16_t>(at + 'f')), 0x82, "f");
    check.equal(peek_byte(ds, static_cast<uint16_t>(at + 0x7F)), 0x20, "7Fh");
    check.equal(peek_byte(ds, static_cast<uint16_t>(at + 0xFF)), 0x00, "FFh");
}

constexpr Scenario pointer_scenarios[] = {
    {"parts", pointer_parts},
    {"the zero segment is the data segment", zero_segment},
    {"peek", peeks},
    {"the class table lies in the data segment", class_table_is_near},
};

}  // namespace

// A const object at namespace scope is local to its source file unless declared extern, which lets
// these suites be named from elsewhere.
extern const Suite far_difference_suite =
    table_suite<far_difference_cases, run_far_difference_case>("far difference positions");
extern const Suite far_wrap_suite = table_suite<wrap_scenarios, run_wrap_scenario>("across offset FFFFh");
extern const Suite normalize_suite = table_suite<normalize_cases, run_normalize_case>("normalised pointers");
// No run function is passed here, as each row carries its own.
extern const Suite pointer_suite = scenario_suite<pointer_scenarios>("pointer utilities");

}  // namespace rig::test
