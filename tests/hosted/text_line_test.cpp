// The text line reader on Linux beyond the shared table: the same fixtures through a pipe
// whose writer sends small pieces with pauses and from a file opened for reading alone
// (which the emulated DOS serves from its mapping of the file), and random texts over files
// and pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "case_names.h"
#include "cases/case.h"
#include "cases/text_line_cases.h"
#include "emulated_calls.h"
#include "failures_to_gtest.h"
#include "machine.h"
#include "text_line_property.h"

namespace rig::test {
namespace {

// Handle 0 reads a pipe; a thread writes `text` into it in pieces of `piece(i)` bytes, with
// `pause` after each, then closes it.
class SlowPipe {
public:
    template <class Piece>
    SlowPipe(const std::string& text, Piece piece, std::chrono::microseconds pause)
        : machine_(config_for(ends_)) {
        writer_ = std::thread([this, text, piece, pause] {
            for (size_t at = 0, i = 0; at < text.size(); ++i) {
                const size_t n = std::min<size_t>(piece(i), text.size() - at);
                if (write(ends_[1], text.data() + at, n) != ssize_t(n)) break;
                at += n;
                std::this_thread::sleep_for(pause);
            }
            close(ends_[1]);
        });
    }
    ~SlowPipe() {
        writer_.join();
        close(ends_[0]);
    }

private:
    static emulated::MachineConfig config_for(int (&ends)[2]) {
        if (pipe(ends) != 0) std::abort();
        emulated::MachineConfig config;
        config.standard_fds[0] = ends[0];
        return config;
    }

    int ends_[2] = {-1, -1};
    TestMachine machine_;
    std::thread writer_;
};

class PipeLines : public testing::TestWithParam<uint16_t> {};

TEST_P(PipeLines, GiveWhatTheFileGives) {
    const LineCase& line_case = line_cases[GetParam()];
    SlowPipe pipe(std::string(line_case.text.data, line_case.text.length),
                  [](size_t i) { return 1 + i % 3; }, std::chrono::milliseconds(2));
    dos_seek(0, 0, static_cast<uint32_t>(line_case.start));
    Check check(to_gtest, nullptr);
    check_line_calls(line_case, 0, check);
    EXPECT_FALSE(check.failed()) << line_case.name;
}

std::string line_case_name(const testing::TestParamInfo<uint16_t>& info) { return test_name(line_cases[info.param].name); }

INSTANTIATE_TEST_SUITE_P(Table, PipeLines, testing::Range<uint16_t>(0, line_case_count), line_case_name);

class MappedLines : public testing::TestWithParam<uint16_t> {};

TEST_P(MappedLines, GiveWhatTheFileGives) {
    const LineCase& line_case = line_cases[GetParam()];
    TestMachine machine;
    std::ofstream(machine.host_path("TEXT.TXT"), std::ios::binary) << std::string(line_case.text.data, line_case.text.length);
    const uint16_t handle = dos_open("TEXT.TXT", 0).ax();
    dos_seek(handle, 0, static_cast<uint32_t>(line_case.start));
    Check check(to_gtest, nullptr);
    check_line_calls(line_case, static_cast<int16_t>(handle), check);
    EXPECT_FALSE(check.failed()) << line_case.name;
}

INSTANTIATE_TEST_SUITE_P(Table, MappedLines, testing::Range<uint16_t>(0, line_case_count), line_case_name);

// Texts where the bytes that mean something are frequent; a Ctrl-Z is rarer, as it ends all.
std::string random_text(std::mt19937& random) {
    static constexpr char frequent[] = {'\r', '\n', '\f', '\0', 'a', 'b', ' ', '\xFF'};
    std::string text(random() % 700, '\0');
    for (char& c : text) {
        const uint32_t pick = random() % 400;
        c = pick == 0 ? '\x1A' : pick < 200 ? frequent[pick % sizeof frequent] : static_cast<char>(pick);
    }
    return text;
}

int16_t random_size(std::mt19937& random) {
    return static_cast<int16_t>(random() % 4 == 0 ? random() % 800 : random() % 24);
}

TEST(TextLines, RandomTextsOverFiles) {
    std::mt19937 random(1);
    for (int round = 0; round < 400; ++round) {
        TestMachine machine;
        const std::string text = random_text(random);
        std::ofstream(machine.host_path("TEXT.TXT"), std::ios::binary) << text;
        const uint16_t handle = dos_open("TEXT.TXT", 0).ax();
        const int16_t size = random_size(random);
        ASSERT_EQ(check_text_lines(static_cast<int16_t>(handle), text, size), "") << "round " << round;
    }
}

TEST(TextLines, RandomTextsOverPipes) {
    std::mt19937 random(2);
    for (int round = 0; round < 60; ++round) {
        const std::string text = random_text(random);
        const int16_t size = random_size(random);
        const uint32_t piece_limit = 1 + random() % 40;
        SlowPipe pipe(text, [piece_limit](size_t i) { return 1 + (i * 7919) % piece_limit; },
                      std::chrono::microseconds(50));
        ASSERT_EQ(check_text_lines(0, text, size), "") << "round " << round;
    }
}

}  // namespace
}  // namespace rig::test
