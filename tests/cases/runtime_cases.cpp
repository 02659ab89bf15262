// The start-up's pieces that take outside input: the command tail split into words, and
// the program's base name found in an environment block laid out in far memory.
#include "cases/case.h"
#include "cases/text_scratch.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

namespace rig::test {

namespace {

// ---- split_words ------------------------------------------------------------------------

constexpr uint16_t TEXT_SIZE = 160;
constexpr uint16_t WORD_SLOTS = MAX_WORDS + 2;  // one more than the limit, to see it kept

struct SplitCase {
    const char* name;
    const char* text;
    uint16_t limit;
    uint16_t count;
    const char* after;          // the text afterwards, TEXT_SIZE bytes compared up to `length`
    uint16_t length;
    uint16_t starts[4];         // where the first words begin
};

// Forty-one words "a b c ...": the limit stops at the 41st, which is left as it was.
constexpr char many_words[] = "a b c d e f g h i j k l m n o p q r s t u v w x y z A B C D E F G H I J K L M N O";
constexpr char many_after[] =
    "a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0p\0q\0r\0s\0t\0u\0v\0w\0x\0y\0z\0A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O";

constexpr SplitCase split_cases[] = {
    {"a space, 3, a space, 34", " 3 34", MAX_WORDS, 2, " 3\0" "34", 6, {1, 3}},
    {"the empty tail", "", MAX_WORDS, 0, "", 1, {}},
    {"only spaces", "   ", MAX_WORDS, 0, "   ", 4, {}},
    {"leading, repeated and trailing spaces", "  3   34  ", MAX_WORDS, 2, "  3\0  34\0 ", 11, {2, 6}},
    {"a tab is a word character", "3\t34", MAX_WORDS, 1, "3\t34", 5, {0}},
    {"forty-one words", many_words, MAX_WORDS, MAX_WORDS, many_after, sizeof many_after, {0, 2, 4, 6}},
    {"a limit of one", "ab cd ef", 1, 1, "ab\0cd ef", 9, {0}},
};

void run_split_case(const SplitCase& c, Check& check) {
    char text[TEXT_SIZE];
    uint16_t n = 0;
    while ((text[n] = c.text[n]) != '\0') ++n;
    char* words[WORD_SLOTS];
    for (char*& w : words) w = nullptr;
    check.equal(split_words(c.limit, words, text, ' '), c.count, "words");
    check.bytes(text, c.after, c.length, "the text afterwards");
    for (uint16_t i = 0; i < 4 && i < c.count; ++i) check.equal(static_cast<int32_t>(words[i] - text), c.starts[i], "a word's start");
    check.truth(words[c.count] == nullptr, "no entry beyond the count");
    if (c.count == MAX_WORDS) check.text(words[MAX_WORDS - 1], "N", "the fortieth word");
}

// ---- program_base_name ------------------------------------------------------------------

constexpr uint16_t NAME_SLOTS = PROGRAM_NAME_SIZE + 6;  // room to see a write past the name
constexpr char GUARD = '\x55';

enum class Environment : uint8_t { block, none };

struct NameCase {
    const char* name;
    uint8_t dos_major;
    Environment environment;
    const char* block;      // the environment block's bytes
    uint16_t block_length;
    const char* expected;
};

#define BLOCK(text) text, sizeof(text)

constexpr NameCase name_cases[] = {
    {"C:\\TOOLS\\REPORT.EXE", 5, Environment::block, BLOCK("PATH=C:\\\0\0\1\0C:\\TOOLS\\REPORT.EXE"), "REPORT"},
    {"A:REPORT.EXE", 5, Environment::block, BLOCK("PATH=C:\\\0\0\1\0A:REPORT.EXE"), "REPORT"},
    {"a dot in a directory", 5, Environment::block, BLOCK("PATH=C:\\\0\0\1\0C:\\V1.2\\REPORT.EXE"), "REPORT"},
    {"no directory", 3, Environment::block, BLOCK("A=1\0B=2\0\0\1\0REPORT.COM"), "REPORT"},
    {"an empty variable list", 5, Environment::block, BLOCK("\0\0\1\0C:\\RIGERR.EXE"), "RIGERR"},
    {"the case as stored", 5, Environment::block, BLOCK("X=y\0\0\1\0c:\\bin\\RigErr.exe"), "RigErr"},
    {"no extension", 5, Environment::block, BLOCK("X=y\0\0\1\0C:\\USR\\LOCAL\\BIN\\RIGERR"), "RIGERR"},
    {"a name cut at nine characters", 5, Environment::block, BLOCK("X=y\0\0\1\0C:\\ABCDEFGHIJKL.EXE"), "ABCDEFGHI"},
    {"a long name without extension", 5, Environment::block, BLOCK("X=y\0\0\1\0C:\\ABCDEFGHIJKLMNOP"), "ABCDEFGHI"},
    {"DOS 2.x", 2, Environment::block, BLOCK("PATH=C:\\\0\0\1\0C:\\TOOLS\\REPORT.EXE"), "C"},
    {"environment segment 0", 5, Environment::none, BLOCK(""), "COMMAND"},
    {"count word 0", 5, Environment::block, BLOCK("PATH=C:\\\0\0\0\0C:\\TOOLS\\REPORT.EXE"), "C"},
    {"the two zeros at offsets 15 and 16", 5, Environment::block, BLOCK("ABCDEFGHIJKLMN=\0\0\1\0C:\\X.EXE"), "X"},
    {"a zero at 15, the next at 17", 5, Environment::block, BLOCK("ABCDEFGHIJKLMN=\0Y\0\0\1\0C:\\Z.EXE"), "Z"},
};

#undef BLOCK

// dos_major is the running process's fact: set for the case, then put back.
struct DosMajorScope {
    explicit DosMajorScope(uint8_t major) : saved(dos_major) { dos_major = major; }
    ~DosMajorScope() { dos_major = saved; }
    uint8_t saved;
};

void run_name_case(const NameCase& c, Check& check) {
    const ScratchSegment scratch;
    check.truth(scratch.taken(), "64 KiB of DOS memory");
    if (!scratch.taken()) return;
    scratch.put(0, c.block, c.block_length);
    char buffer[NAME_SLOTS];
    for (char& b : buffer) b = GUARD;
    const DosMajorScope major(c.dos_major);
    const uint16_t environment = c.environment == Environment::none ? 0 : scratch.at(0).segment;
    check.truth(program_base_name(buffer, environment) == buffer, "the buffer returned");
    check.text(buffer, c.expected, "the name");
    for (uint16_t i = PROGRAM_NAME_SIZE; i < NAME_SLOTS; ++i) check.equal(buffer[i], GUARD, "past the name");
}

// The variables' end searched up to offset FFFFh: every byte not given is 'A', the head is
// put at offset 0 and the tail so that it ends at FFFFh.
struct SegmentEndCase {
    const char* name;
    const char* tail;
    uint16_t tail_length;
    const char* expected;
};

constexpr char segment_head[] = "\1\0X.EXE";  // a count word, then a path, if the end is found

constexpr SegmentEndCase segment_end_cases[] = {
    {"the two zeros at FFFEh and FFFFh", "\0\0", 2, "X"},
    {"a lone zero at FFFFh", "\0", 1, "C"},
    {"no two zeros meet", "", 0, "C"},
};

void run_segment_end_case(const SegmentEndCase& c, Check& check) {
    const ScratchSegment scratch;
    check.truth(scratch.taken(), "64 KiB of DOS memory");
    if (!scratch.taken()) return;
    for (uint32_t offset = 0; offset <= 0xFFFF; ++offset) platform::far_write8(scratch.at(static_cast<uint16_t>(offset)), 'A');
    scratch.put(0, segment_head, sizeof segment_head);
    scratch.put(static_cast<uint16_t>(0x10000 - c.tail_length), c.tail, c.tail_length);
    char buffer[NAME_SLOTS];
    const DosMajorScope major(5);
    check.text(program_base_name(buffer, scratch.at(0).segment), c.expected, "the name");
}

}  // namespace

extern const Suite segment_end_suite = table_suite<segment_end_cases, run_segment_end_case>("program base name at the segment's end");
extern const Suite split_words_suite = table_suite<split_cases, run_split_case>("command tail words");
extern const Suite base_name_suite = table_suite<name_cases, run_name_case>("program base name");

}  // namespace rig::test
