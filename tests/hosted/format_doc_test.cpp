// docs/format.md cannot drift: every row of its table of directives runs through the
// engine and must print exactly what the row shows, and the table covers every letter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "format/format.h"
#include "format/grammar.h"
#include "machine.h"
#include "platform/near.h"
#include "platform/platform.h"

namespace rig::test {
namespace {

constexpr uint16_t AREA_SIZE = 4096;
RIG_NEAR char near_area[AREA_SIZE];

std::string doc_path() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "docs" / "format.md").string();
}

// A text written with C escapes between double quotes, starting at `at`.
std::string unquote(const std::string& cell, size_t& at) {
    std::string text;
    if (cell[at] != '"') ADD_FAILURE() << "no text in " << cell;
    for (++at; at < cell.size() && cell[at] != '"'; ++at) {
        if (cell[at] != '\\') {
            text += cell[at];
            continue;
        }
        const char e = cell[++at];
        if (e == 'n') text += '\n';
        else if (e == 'r') text += '\r';
        else if (e >= '0' && e <= '7') text += static_cast<char>(e - '0');
        else if (e == 'x') {
            text += static_cast<char>(std::stoi(cell.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else text += e;
    }
    ++at;
    return text;
}

std::string code(const std::string& cell) {
    const size_t open = cell.find('`');
    const size_t close = cell.rfind('`');
    return open == std::string::npos || open == close ? "" : cell.substr(open + 1, close - open - 1);
}

class Row {
public:
    explicit Row(const std::vector<std::string>& cells) {
        size_t at = 0;
        const std::string format_cell = code(cells[0]);
        format = unquote(format_cell, at);
        arguments = code(cells[1]);
        mode = static_cast<uint16_t>(std::stoi(cells[2]));
        const std::string output_cell = code(cells[3]);
        at = 0;
        expected = unquote(output_cell, at);
    }

    std::string run() {
        used_ = 0;
        std::vector<uint16_t> words{platform::near_offset(place(format))};
        size_t at = 0;
        while (at < arguments.size()) {
            while (arguments[at] == ' ' || arguments[at] == ',') ++at;
            add_argument(words, at);
        }
        std::vector<char> out(1024, '\x7E');
        const uint16_t count = format_engine(1, mode, out.data(), words.data());
        EXPECT_EQ(out[count], '\0') << format;
        return std::string(out.data(), count);
    }

    std::string format;
    std::string arguments;
    uint16_t mode;
    std::string expected;

private:
    char* place(const std::string& text) {
        char* at = near_area + used_;
        text.copy(at, text.size());
        at[text.size()] = '\0';
        used_ += text.size() + 1;
        return at;
    }

    void add_argument(std::vector<uint16_t>& words, size_t& at) {
        const std::string& a = arguments;
        if (a.compare(at, 4, "null") == 0) {
            words.push_back(0);
            at += 4;
        } else if (a.compare(at, 4, "far ") == 0) {
            at += 4;
            words.push_back(platform::near_offset(place(unquote(a, at))));
            words.push_back(platform::data_segment());
        } else if (a[at] == '"') {
            words.push_back(platform::near_offset(place(unquote(a, at))));
        } else if (a[at] == '\'') {
            const std::string c = a.substr(at + 1, a.find('\'', at + 1) - at - 1);
            words.push_back(c == "\\n" ? '\n' : static_cast<uint8_t>(c[0]));
            at = a.find('\'', at + 1) + 1;
        } else {
            size_t end = at;
            while (end < a.size() && a[end] != ',') ++end;
            const std::string number = a.substr(at, end - at);
            at = end;
            if (number.find('.') != std::string::npos) {
                const double value = std::stod(number);
                uint16_t four[4];
                std::memcpy(four, &value, sizeof four);
                words.insert(words.end(), four, four + 4);
            } else if (number.back() == 'L') {
                const auto value = static_cast<uint32_t>(std::stoll(number, nullptr, 0));
                words.push_back(static_cast<uint16_t>(value));
                words.push_back(static_cast<uint16_t>(value >> 16));
            } else {
                words.push_back(static_cast<uint16_t>(std::stol(number, nullptr, 0)));
            }
        }
    }

    size_t used_ = 0;
};

std::vector<Row> table_rows() {
    std::ifstream doc(doc_path());
    std::vector<Row> rows;
    std::string line;
    while (std::getline(doc, line)) {
        if (line.rfind("| `\"", 0) != 0) continue;
        std::vector<std::string> cells;
        size_t start = 1;
        for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
            cells.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        if (cells.size() == 5) rows.emplace_back(cells);
    }
    return rows;
}

TEST(FormatDocumentation, EveryRowPrintsWhatItShows) {
    TestMachine machine;
    std::vector<Row> rows = table_rows();
    ASSERT_GE(rows.size(), 40u) << "the table of directives in " << doc_path();
    for (Row& row : rows) EXPECT_EQ(row.run(), row.expected) << "format " << row.format << ", arguments " << row.arguments;
}

TEST(FormatDocumentation, TheTableCoversEveryLetter) {
    std::set<char> letters;
    bool fallback = false;
    for (const Row& row : table_rows()) {
        for (const char* at = row.format.c_str(); *at != '\0';) {
            if (*at++ != '%') continue;
            format_grammar::Directive d;
            at = format_grammar::parse_directive<format_grammar::PlainClasses>(at, d);
            const char letter = format_grammar::upper_case<format_grammar::PlainClasses>(d.letter);
            if (std::string("BCDFMOSUVXZ%").find(letter) != std::string::npos) letters.insert(letter);
            else if (letter != '\0') fallback = true;
        }
    }
    EXPECT_EQ(std::string(letters.begin(), letters.end()), "%BCDFMOSUVXZ");
    EXPECT_TRUE(fallback) << "a letter outside the set";
}

}  // namespace
}  // namespace rig::test
