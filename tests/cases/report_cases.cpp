// The reporter in the running process: the display name, report lines whose texts would
// not fit the line buffer, a failed write, and the catalogue's rows as the line uses them.
#include "cases/case.h"
#include "cases/test_routines.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"
#include "rig/report/catalogue.h"
#include "rig/report/reporter.h"

namespace rig::test {

namespace {

// The longest text built here is a message of 300 characters and its NUL, which leaves 19 bytes
// spare. build() does not look at the room, so a longer case needs this raised first.
constexpr uint16_t TEXT_ROOM = 320;

// A text of a head, `repeat` copies of `fill`, and a tail.
struct Pieces {
    const char* head;
    uint16_t repeat;
    char fill;
    const char* tail;
};

// Returns the length without the NUL. A repeat of 0 skips the fill, so the rows' zero fill
// character is not written. Example: "Dunarig: RigJOBS? - " is 20 bytes, 105 of x and CR LF
// follow, so the result is 127 and the NUL stands at out[127].
uint16_t build(char* out, const Pieces& p) {
    uint16_t n = 0;
    for (const char* h = p.head; *h != '\0'; ++h) out[n++] = *h;
    for (uint16_t i = 0; i < p.repeat; ++i) out[n++] = p.fill;
    for (const char* t = p.tail; *t != '\0'; ++t) out[n++] = *t;
    out[n] = '\0';
    return n;
}

// Shared by report_into_file, which overwrites it, and run_line_case, which compares it before the
// next report. No NUL is put behind the bytes read, so they are compared by length.
RIG_NEAR char read_back_area[TEXT_ROOM];

// Handle 2 sent to a scratch file for one report, then put back; the file read back.
struct Report {
    int16_t result;
    int16_t read;
};

Report report_into_file(const char* file_name, const char* module, const char* message, Check& check) {
    const int16_t file = create_scratch_file(file_name);
    check.truth(file >= 0, "scratch file created");
    // DOS 45h duplicates handle 2. The duplicate keeps the original target open while handle 2
    // points at the file, and is what the later 46h call restores from.
    sys_regs.ax_in = 0x4500;
    sys_regs.bx_in = 2;
    call_interrupt(0x21);
    const uint16_t saved = sys_regs.ax_out;
    // DOS 46h makes handle CX refer to the same open file as BX. From here handle 2 and the
    // scratch handle share one file position.
    sys_regs.ax_in = 0x4600;
    sys_regs.bx_in = static_cast<uint16_t>(file);
    sys_regs.cx_in = 2;
    call_interrupt(0x21);
    check.truth((sys_regs.flags_out & CARRY_FLAG) == 0, "handle 2 redirected");
    const int16_t result = report_message(module, message);
    sys_regs.ax_in = 0x4600;
    sys_regs.bx_in = saved;
    sys_regs.cx_in = 2;
    call_interrupt(0x21);
    // The duplicate has done its work once handle 2 is back; left open, it would use up one handle
    // per case.
    close_handle(static_cast<int16_t>(saved));
    // The report moved the shared position to the end of the line, so a read without this seek
    // would return 0 bytes.
    dos_seek(file, 0, SEEK_FROM_START);
    // Asks for far more than the 127 bytes of the longest expected line, so a line that overran
    // its limit would show in the count.
    const int16_t read = dos_read(file, read_back_area, TEXT_ROOM);
    close_handle(file);
    return {result, read};
}

// ---- Report lines -----------------------------------------------------------------------

struct LineCase {
    const char* name;
    // The word as handed to set_display_name; the line holds its converted form, "DunaRig"
    // becoming "Dunarig".
    Pieces display;
    Pieces module;
    Pieces message;
    Pieces line;  // what reaches handle 2
};

// The lines that are cut come to 127 bytes, CR LF included. With a module, "? - " follows it;
// without one, "- " stands alone. For the long module: 9 bytes of "Dunarig: ", 112 of M, 4 of "? -
// " and 2 of CR LF make 127, so the message gets none. For the longest name: 79 and 2 for ": "
// leave 46, of which 6 go to "? - " and CR LF, so 40 of M remain.
constexpr LineCase line_cases[] = {
    {"a line of 127 bytes is whole", {"DunaRig", 0, 0, ""}, {"RigJOBS", 0, 0, ""}, {"", 105, 'x', ""},
     {"Dunarig: RigJOBS? - ", 105, 'x', "\r\n"}},
    {"a byte more cuts the message", {"DunaRig", 0, 0, ""}, {"RigJOBS", 0, 0, ""}, {"", 106, 'x', ""},
     {"Dunarig: RigJOBS? - ", 105, 'x', "\r\n"}},
    {"a long message", {"DunaRig", 0, 0, ""}, {"RigJOBS", 0, 0, ""}, {"", 300, 'x', ""},
     {"Dunarig: RigJOBS? - ", 105, 'x', "\r\n"}},
    {"a long module leaves no room for the message", {"DunaRig", 0, 0, ""}, {"", 200, 'M', ""},
     {"Tasker not loaded", 0, 0, ""}, {"Dunarig: ", 112, 'M', "? - \r\n"}},
    {"no module and a long message", {"DunaRig", 0, 0, ""}, {"", 0, 0, ""}, {"", 300, 'x', ""},
     {"Dunarig: - ", 114, 'x', "\r\n"}},
    {"the longest name and long texts", {"", 79, 'N', ""}, {"", 50, 'M', ""}, {"", 50, 'x', ""},
     {"N", 78, 'n', ": MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM? - \r\n"}},
    {"no display name set", {"", 0, 0, ""}, {"RigJOBS", 0, 0, ""}, {"Tasker not loaded", 0, 0, ""},
     {": RigJOBS? - Tasker not loaded\r\n", 0, 0, ""}},
    {"texts copied unchanged", {"DunaRig", 0, 0, ""}, {"%s\\", 0, 0, ""}, {"\x82%D\t", 0, 0, ""},
     {"Dunarig: %s\\? - \x82%D\t\r\n", 0, 0, ""}},
};

void run_line_case(const LineCase& c, Check& check) {
    platform::NearBuffer<TEXT_ROOM> word;
    platform::NearBuffer<TEXT_ROOM> module;
    platform::NearBuffer<TEXT_ROOM> message;
    char expected[TEXT_ROOM];
    build(word.data(), c.display);
    build(module.data(), c.module);
    build(message.data(), c.message);
    const uint16_t length = build(expected, c.line);
    set_display_name(word.data());
    const Report report = report_into_file("RIGLINE.TMP", module.data(), message.data(), check);
    // The reporter's own count and the file's count are checked apart, since a right return value
    // does not show what reached the handle.
    check.equal(report.result, length, "bytes written");
    check.equal(report.read, length, "bytes on handle 2");
    check.bytes(read_back_area, expected, length, "the line");
}

// ---- The display name -------------------------------------------------------------------

struct NameCase {
    const char* name;
    Pieces word;
    Pieces shown;
};

// The first character is raised and the later letters lowered. The literals with \x82 are split
// because a hex escape would otherwise take in the B and C behind it.
constexpr NameCase display_cases[] = {
    {"the product word", {"DunaRig", 0, 0, ""}, {"Dunarig", 0, 0, ""}},
    {"the empty word", {"", 0, 0, ""}, {"", 0, 0, ""}},
    {"only the first character raised", {"dUNA rIG", 0, 0, ""}, {"Duna rig", 0, 0, ""}},
    {"a digit first", {"7UP", 0, 0, ""}, {"7up", 0, 0, ""}},
    {"bytes above 7Fh stay", {"\x82" "BC\xC4", 0, 0, ""}, {"\x82" "bc\xC4", 0, 0, ""}},
    {"79 characters fit", {"", 79, 'Q', ""}, {"Q", 78, 'q', ""}},
    {"a longer word is cut at 79", {"", 200, 'Q', ""}, {"Q", 78, 'q', ""}},
};

void run_display_case(const NameCase& c, Check& check) {
    platform::NearBuffer<TEXT_ROOM> word;
    char expected[TEXT_ROOM];
    build(word.data(), c.word);
    const uint16_t length = build(expected, c.shown);
    // Wipes the name left by an earlier case, so the NUL checked below must come from this call,
    // even for the empty word.
    for (char& b : display_name) b = '#';
    set_display_name(word.data());
    check.bytes(display_name, expected, static_cast<uint16_t>(length + 1), "the display name and its end");
}

// ---- Failure and the catalogue ----------------------------------------------------------

void failed_write(Check& check) {
    sys_regs.ax_in = 0x4500;
    sys_regs.bx_in = 2;
    call_interrupt(0x21);
    const uint16_t saved = sys_regs.ax_out;
    close_handle(2);
    // Cleared so that the 9 checked below comes from this write and not from an earlier failure.
    error_number = 0;
    set_display_name(product_word);
    const int16_t result = report_message(module_names[3], message_texts[34]);
    // Result and reason are held in locals and checked after handle 2 is back, so the checks run
    // with it open.
    const int16_t reason = error_number;
    sys_regs.ax_in = 0x4600;
    sys_regs.bx_in = saved;
    sys_regs.cx_in = 2;
    call_interrupt(0x21);
    close_handle(static_cast<int16_t>(saved));
    check.equal(result, -1, "the write failed");
    check.equal(reason, 9, "bad file number");
}

// On success length is the text's length; on failure it is the index of the offending byte. Bytes
// from 80h up fail whether char is signed or not: negative values fall below 20h, positive ones
// exceed 7Eh.
bool printable(const char* text, uint16_t& length) {
    for (length = 0; text[length] != '\0'; ++length) {
        if (text[length] < 0x20 || text[length] > 0x7E) return false;
    }
    return true;
}

// Every row is a near text of printable 7-bit characters with no line end of its own, and
// the longest rows keep the longest line at 64 bytes.
void catalogue_rows(Check& check) {
    uint16_t longest_module = 0;
    uint16_t longest_message = 0;
    uint16_t length = 0;
    for (const char* row : module_names) {
        // A null row stops at the first test and is not walked; length then still holds the
        // previous row's value.
        check.truth(row != nullptr && printable(row, length), "a printable module row");
        check.truth(platform::near_pointer<const char>(platform::near_offset(row)) == row, "a near module row");
        if (length > longest_module) longest_module = length;
    }
    for (const char* row : message_texts) {
        check.truth(row != nullptr && printable(row, length), "a printable message row");
        check.truth(platform::near_pointer<const char>(platform::near_offset(row)) == row, "a near message row");
        if (length > longest_message) longest_message = length;
    }
    // With the 7-character product word: 7 + 2 for ": " + 10 + 4 for "? - " + 39 + 2 for CR LF =
    // 64 bytes.
    check.equal(longest_module, 10, "the longest module");
    check.equal(longest_message, 39, "the longest message");
    check.text(module_names[MODULE_NONE], "", "row 21 is the empty text");
    check.text(message_texts[MESSAGE_UNKNOWN], "Unknown Error", "row 41");
    check.text(product_word, "DunaRig", "the product word");
}

constexpr Scenario report_scenarios[] = {
    {"a failed write", failed_write},
    {"the catalogue's rows", catalogue_rows},
};

}  // namespace

extern const Suite report_line_suite = table_suite<line_cases, run_line_case>("report line");
extern const Suite display_name_suite = table_suite<display_cases, run_display_case>("display name");
extern const Suite report_suite = scenario_suite<report_scenarios>("reporter");

}  // namespace rig::test
