/*
 * Turns a table file into test rows: each kept line is cut at its bars, its first part is then cut
 * at spaces, and only after that are the pieces decoded. This order lets an escaped space (\x20)
 * or bar (\x7C) stay inside a word or field. Test names use the text still undecoded.
 */
#include "command_tables.h"

#include <cstdlib>
#include <fstream>

#include "case_names.h"

namespace rig::test {

namespace {

std::string decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 't') {
            out += '\t';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<CommandRow> command_table(const char* file_name) {
    std::ifstream in(std::string(RIG_COMMAND_TABLES) + "/" + file_name);
    if (!in) std::abort();
    std::vector<CommandRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        CommandRow row;
        row.text = line;
        std::vector<std::string> parts;
        for (size_t at = 0;;) {
            const size_t bar = line.find(" | ", at);
            parts.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 3;
        }
        // Each leading space would otherwise become an empty word in the loop below; a doubled
        // space between words still does.
        const std::string words = trimmed(parts[0]);
        for (size_t at = 0; at < words.size();) {
            const size_t space = words.find(' ', at);
            row.words.push_back(decoded(words.substr(at, space == std::string::npos ? std::string::npos : space - at)));
            at = space == std::string::npos ? words.size() : space + 1;
        }
        for (size_t i = 1; i < parts.size(); ++i) row.fields.push_back(decoded(parts[i]));
        rows.push_back(row);
    }
    return rows;
}

std::string row_test_name(const std::string& text, size_t index) {
    // Without a bar, find returns npos and the whole text is kept; "3 34 | x" at index 2 gives
    // row2_3_34.
    return "row" + std::to_string(index) + "_" + test_name(text.substr(0, text.find(" | ")));
}

}  // namespace rig::test
