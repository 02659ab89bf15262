// docs/format.md cannot drift: every row of its table of directives runs through the
// engine, and, in newline mode 0, through the constant-text path split at run time
// (format_by_pieces); each must print exactly what the row shows. The table covers every
// letter, and a row that cannot be read fails the test instead of being passed over.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rig/format/format.h"
#include "rig/format/grammar.h"
#include "rig/format/pieces.h"
#include "machine.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {
namespace {

// Holds the format text and the argument texts of one row at a time. Row::run fills it again from
// the start, so offsets from an earlier run no longer point at their texts.
constexpr uint16_t AREA_SIZE = 4096;
RIG_NEAR char near_area[AREA_SIZE];

std::string doc_path() {
    return RIG_FORMAT_DOC;
}

// Compared with whole lines, so a change of wording or spacing in the document's header makes
// read_table run to the end and report the table as missing.
const char* const TABLE_HEADER = "| Format | Arguments | Mode | Output | What it shows |";

// Reading a row stops at the first thing it cannot take, with the reason.
struct Malformed {
    std::string why;
};

// A text written with C escapes between double quotes, starting at `at`.
std::string unquote(const std::string& cell, size_t& at) {
    // On entry `at` must be on the opening quote. On return it is just past the closing one, which
    // lets callers go on from there or check that nothing follows.
    if (at >= cell.size() || cell[at] != '"') throw Malformed{"no quoted text in " + cell};
    std::string text;
    for (++at; at < cell.size() && cell[at] != '"'; ++at) {
        if (cell[at] != '\\') {
            text += cell[at];
            continue;
        }
        // A backslash as the last character leaves `at` at the end, where the check after the loop
        // reports the text as unclosed.
        if (++at == cell.size()) break;
        const char e = cell[at];
        if (e == 'n') text += '\n';
        else if (e == 'r') text += '\r';
        else if (e >= '0' && e <= '7') text += static_cast<char>(e - '0');
        else if (e == 'x') {
            // Exactly two hex digits are taken, where C would take as many as follow: \x41B is 'A'
            // and then 'B'.
            if (at + 2 >= cell.size() || !std::isxdigit(static_cast<unsigned char>(cell[at + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(cell[at + 2]))) {
                throw Malformed{"a bad \\x escape in " + cell};
            }
            text += static_cast<char>(std::stoi(cell.substr(at + 1, 2), nullptr, 16));
            // Stops on the second digit, since the loop's own step moves past it.
            at += 2;
        } else text += e;
    }
    if (at >= cell.size()) throw Malformed{"an unclosed text in " + cell};
    ++at;
    return text;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A cell that is one piece of code between backticks, or (when `may_be_empty`) nothing.
std::string code(const std::string& cell, bool may_be_empty) {
    const std::string t = trimmed(cell);
    if (t.empty() && may_be_empty) return "";
    // The first backtick after the opening one must be the last character. In `a` `b` it is found
    // at 2 and not at 6, so two pieces of code are refused; the size check refuses a lone
    // backtick, which is both front and back.
    if (t.size() < 2 || t.front() != '`' || t.back() != '`' || t.find('`', 1) != t.size() - 1) {
        throw Malformed{"not one piece of code: " + cell};
    }
    return t.substr(1, t.size() - 2);
}

// A cell that is a quoted text in backticks, and nothing else.
std::string quoted(const std::string& cell) {
    const std::string c = code(cell, false);
    size_t at = 0;
    std::string text = unquote(c, at);
    if (at != c.size()) throw Malformed{"something after the text in " + cell};
    return text;
}

// One argument of a row as the words it puts in the list; texts are placed when it runs.
struct Argument {
    // `values` is filled only for words, `text` only for the two text kinds. A far text puts two
    // words in the list, a near text one.
    enum Kind { words, near_text, far_text } kind;
    std::vector<uint16_t> values;
    std::string text;
};

Argument number(const std::string& token) {
    if (token.empty()) throw Malformed{"an empty argument"};
    // Set to how many characters the conversion took. Comparing it with the token's length refuses
    // trailing characters: "4x2" converts as 4 with one of three characters used.
    size_t used = 0;
    Argument a{Argument::words, {}, ""};
    try {
        // The point decides for a double, which takes four words. Without one, "1e3" goes to the
        // integer branch and is refused after its first digit.
        if (token.find('.') != std::string::npos) {
            const double value = std::stod(token, &used);
            uint16_t four[4];
            std::memcpy(four, &value, sizeof four);
            a.values.assign(four, four + 4);
        } else if (token.back() == 'L') {
            // Base 0 accepts decimal, 0x hex and octal with a leading 0. The low word goes first:
            // 0x12345678L becomes 0x5678, 0x1234.
            const auto value = static_cast<uint32_t>(std::stoll(token, &used, 0));
            ++used;  // the L
            a.values = {static_cast<uint16_t>(value), static_cast<uint16_t>(value >> 16)};
        } else {
            // Only the low 16 bits are kept, so -42 becomes 0xFFD6.
            a.values = {static_cast<uint16_t>(std::stol(token, &used, 0))};
        }
    } catch (const std::logic_error&) {
        // invalid_argument and out_of_range, which the std conversions throw, both derive from
        // logic_error, so a value too large to convert is reported as a malformed row too.
        throw Malformed{"not a number: " + token};
    }
    if (used != token.size()) throw Malformed{"not a number: " + token};
    return a;
}

// The arguments cell: values separated by commas.
std::vector<Argument> arguments_of(const std::string& list) {
    std::vector<Argument> arguments;
    size_t at = 0;
    for (;;) {
        while (at < list.size() && list[at] == ' ') ++at;
        if (at == list.size()) break;
        // Only the first four characters are compared; anything but a comma after them is caught
        // at the end of the round. A null is a single zero word.
        if (list.compare(at, 4, "null") == 0) {
            arguments.push_back({Argument::words, {0}, ""});
            at += 4;
        } else if (list.compare(at, 4, "far ") == 0) {
            at += 4;
            arguments.push_back({Argument::far_text, {}, unquote(list, at)});
        } else if (list[at] == '"') {
            arguments.push_back({Argument::near_text, {}, unquote(list, at)});
        } else if (list[at] == '\'') {
            const size_t close = list.find('\'', at + 1);
            const std::string c = close == std::string::npos ? "" : list.substr(at + 1, close - at - 1);
            // A missing closing quote gives an empty `c`, so this also throws before `close + 1`
            // is computed from npos.
            if (c != "\\n" && c.size() != 1) throw Malformed{"not a character: " + list.substr(at)};
            // Going through uint8_t keeps a character above 127 from being sign-extended: byte
            // 0xE9 becomes 0x00E9, not 0xFFE9.
            arguments.push_back({Argument::words, {static_cast<uint16_t>(c == "\\n" ? '\n' : static_cast<uint8_t>(c[0]))}, ""});
            at = close + 1;
        } else {
            // The token runs to the next comma, spaces included, so `1 2` reaches number() whole
            // and is refused there. The comma check below serves quoted texts, characters and
            // null.
            size_t end = at;
            while (end < list.size() && list[end] != ',') ++end;
            arguments.push_back(number(trimmed(list.substr(at, end - at))));
            at = end;
        }
        while (at < list.size() && list[at] == ' ') ++at;
        if (at == list.size()) break;
        if (list[at] != ',') throw Malformed{"no comma before " + list.substr(at)};
        ++at;
    }
    return arguments;
}

class Row {
public:
    // The cells between the bars of one table line.
    explicit Row(const std::vector<std::string>& cells) {
        // The fifth cell, the explanation, has to be present but is not read.
        if (cells.size() != 5) throw Malformed{"not five cells"};
        format = quoted(cells[0]);
        arguments_text = code(cells[1], true);
        arguments = arguments_of(arguments_text);
        const std::string m = trimmed(cells[2]);
        // Without the digit check stoi would take "1x" as 1.
        if (m.empty() || m.find_first_not_of("0123456789") != std::string::npos) throw Malformed{"no mode: " + cells[2]};
        mode = static_cast<uint16_t>(std::stoi(m));
        expected = quoted(cells[3]);
    }

    // The row through format_engine, or through the pieces of its text split at run time.
    std::string run(bool by_pieces) {
        used_ = 0;
        // The list starts with the offset of the format text, and the words of the arguments
        // follow in order.
        std::vector<uint16_t> words{platform::near_offset(place(format))};
        for (const Argument& a : arguments) {
            if (a.kind == Argument::words) words.insert(words.end(), a.values.begin(), a.values.end());
            if (a.kind == Argument::near_text) words.push_back(platform::near_offset(place(a.text)));
            if (a.kind == Argument::far_text) {
                // A far pointer is its offset and then its segment. The text lies in near_area
                // like the others, so the segment is the data segment.
                words.push_back(platform::near_offset(place(a.text)));
                words.push_back(platform::data_segment());
            }
        }
        // Filled with a marker byte so that the checks below can tell whether anything was written
        // after the terminating NUL.
        std::vector<char> out(1024, '\x7E');
        // format_by_pieces takes no newline mode, which is why the test sends only rows of mode 0
        // this way.
        const uint16_t count = by_pieces ? format_by_pieces(1, out.data(), words.data())
                                         : format_engine(1, mode, out.data(), words.data());
        EXPECT_EQ(out[count], '\0') << format;
        EXPECT_EQ(out[count + 1u], '\x7E') << format << ": written past the NUL";
        return std::string(out.data(), count);
    }

    std::string format;
    std::string arguments_text;
    std::vector<Argument> arguments;
    uint16_t mode = 0;
    std::string expected;

private:
    // Texts lie back to back, each with its NUL: "ab" moves used_ on by 3. The size is used for
    // copying, so a \0 escape inside a text does not cut it short.
    char* place(const std::string& text) {
        char* at = near_area + used_;
        text.copy(at, text.size());
        at[text.size()] = '\0';
        used_ += text.size() + 1;
        return at;
    }

    size_t used_ = 0;
};

struct Table {
    std::vector<Row> rows;
    std::vector<std::string> malformed;  // each line that could not be read, and why
};

// The table of directives: every line that starts with a bar, from its header to the
// first line that does not.
Table read_table(std::istream& doc) {
    Table table;
    std::string line;
    while (std::getline(doc, line) && line != TABLE_HEADER) {
    }
    // When the header was not found, the document is used up and this getline fails as well, so
    // both cases end in the same report.
    if (!std::getline(doc, line) || line.rfind("|---", 0) != 0) {
        table.malformed.push_back("no table of directives under its header");
        return table;
    }
    while (std::getline(doc, line) && line.rfind('|', 0) == 0) {
        std::vector<std::string> cells;
        // Skips the opening bar. Each later bar closes a cell, even one inside backticks, so a
        // format that needs a bar has to write it as \x7C.
        size_t start = 1;
        for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
            cells.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        try {
            // What is left after the last bar is not a cell. This also catches a row whose closing
            // bar is missing.
            if (!trimmed(line.substr(start)).empty()) throw Malformed{"text after the last bar"};
            // If the Row constructor throws, the vector is left as it was, so no half-read row
            // gets in.
            table.rows.emplace_back(cells);
        } catch (const Malformed& m) {
            table.malformed.push_back(line + "  (" + m.why + ")");
        }
    }
    return table;
}

Table doc_table() {
    // A document that cannot be opened reads as empty and yields one malformed entry and no rows.
    std::ifstream doc(doc_path());
    return read_table(doc);
}

TEST(FormatDocumentation, EveryRowPrintsWhatItShows) {
    TestMachine machine;
    Table table = doc_table();
    for (const std::string& line : table.malformed) ADD_FAILURE() << "a row that cannot be read: " << line;
    // The table ends at the first line without a bar, so a blank line in its middle would drop the
    // rest without a malformed entry; the minimum guards against such a loss.
    ASSERT_GE(table.rows.size(), 40u) << "the table of directives in " << doc_path();
    for (Row& row : table.rows) {
        EXPECT_EQ(row.run(false), row.expected) << "format_engine, format " << row.format << ", arguments " << row.arguments_text;
        if (row.mode == 0) {
            EXPECT_EQ(row.run(true), row.expected) << "format_by_pieces, format " << row.format << ", arguments " << row.arguments_text;
        }
    }
}

TEST(FormatDocumentation, TheTableCoversEveryLetter) {
    std::set<char> letters;
    bool fallback = false;
    for (const Row& row : doc_table().rows) {
        // Parsing resumes where parse_directive stopped, so the second '%' of "%%" counts as that
        // directive's letter and not as the start of another.
        for (const char* at = row.format.c_str(); *at != '\0';) {
            if (*at++ != '%') continue;
            format_grammar::Directive d;
            at = format_grammar::parse_directive<format_grammar::PlainClasses>(at, d);
            const char letter = format_grammar::upper_case<format_grammar::PlainClasses>(d.letter);
            // A NUL letter, from a text that ends inside a directive, is not in the set and must
            // not count as the fallback either.
            if (std::string("BCDFMOSUVXZ%").find(letter) != std::string::npos) letters.insert(letter);
            else if (letter != '\0') fallback = true;
        }
    }
    // The set iterates in character order, and '%' sorts before the letters.
    EXPECT_EQ(std::string(letters.begin(), letters.end()), "%BCDFMOSUVXZ");
    EXPECT_TRUE(fallback) << "a letter outside the set";
}

// The reader itself: a line of the table that it cannot take is reported, never dropped.
TEST(FormatDocumentation, AMalformedRowIsReported) {
    // Ten rows stand in the table: the first and the last are good, the eight between each break
    // one rule. The row after the blank line must be ignored; if it were read, it would be a ninth
    // malformed one.
    std::istringstream doc(std::string("## Directives\n\n") + TABLE_HEADER + "\n|---|---|---|---|---|\n" +
                           "| `\"%D\"` | `-42` | 0 | `\"-42\"` | fine |\n"
                           "| `\"%D\"` | `-42` | 0 | `\"-42\"` |\n"                  // four cells
                           "| `\"%D\"` | `-42` | 0 | \"-42\" | no backticks |\n"
                           "| `\"%D` | `-42` | 0 | `\"-42\"` | unclosed |\n"
                           "| `\"%D\"` | `4x2` | 0 | `\"42\"` | not a number |\n"
                           "| `\"%D%D\"` | `1 2` | 0 | `\"12\"` | no comma |\n"
                           "| `\"%D\"` | `42` | one | `\"42\"` | no mode |\n"
                           "| `\"%D\"` | `42` | 0 | `\"42\"x` | after the text |\n"
                           "| `\"%C\"` | `'ab'` | 0 | `\"a\"` | two characters |\n"
                           "| `\"%S\"` | | 0 | `\"\"` | no arguments is fine |\n"
                           "\nafter the table\n| `\"%D\"` | |\n");
    const Table table = read_table(doc);
    EXPECT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.malformed.size(), 8u);
    // None of the rows above contains a parenthesis, so finding one shows that the reason was
    // added.
    for (const std::string& line : table.malformed) EXPECT_NE(line.find('('), std::string::npos) << line;

    std::istringstream no_table("| Format | Arguments |\n");
    EXPECT_EQ(read_table(no_table).malformed.size(), 1u) << "a document without the table";
}

}  // namespace
}  // namespace rig::test
