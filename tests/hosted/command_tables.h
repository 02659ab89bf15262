// The command tables of tests/commands, read as the DOS leg reads them: rows of fields
// split at " | ", with \t and \xHH standing for a tab and a byte.
#pragma once

#include <string>
#include <vector>

namespace rig::test {

struct CommandRow {
    std::vector<std::string> words;  // split at single spaces, escapes decoded
    std::vector<std::string> fields; // the fields after the words, escapes decoded
    std::string text;                // the row as written, for the test's name
};

std::vector<CommandRow> command_table(const char* file_name);

// A row's text as a GoogleTest name.
std::string row_test_name(const std::string& text, size_t index);

}  // namespace rig::test
