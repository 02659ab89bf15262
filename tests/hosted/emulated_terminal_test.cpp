// A terminal on handle 0 read as DOS reads its console: every line typed is a line the text
// line reader returns as soon as it is typed, whatever the terminal hands over for Enter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "build_programs.h"
#include "case_names.h"
#include "rig/dos/error_number.h"
#include "rig/dos/text_line.h"
#include "machine.h"
#include "rig/platform/near.h"

namespace rig::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr auto PATIENCE = 5s;  // far longer than a line needs; a reader that waits for more stops here

RIG_NEAR char typed_line[81];

struct Typing {
    std::string keys;      // what is typed at once
    int lines_by_then;     // the lines the reader has returned once they are in
};

struct TerminalCase {
    const char* name;
    bool raw;  // no line mode: Enter comes as CR, each key as it is typed
    std::vector<Typing> typing;
    std::vector<std::string> lines;
};

// A pseudo-terminal whose slave is handle 0. A thread types each piece once the reader has
// returned the lines before it, pausing first; a reader that keeps waiting for a line end it
// already had makes the thread give up, and hang up the terminal so the read ends.
class Terminal {
public:
    explicit Terminal(bool raw) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
        termios mode{};
        tcgetattr(slave_, &mode);
        if (raw) cfmakeraw(&mode);
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // nobody reads the echo here
        tcsetattr(slave_, TCSANOW, &mode);
        emulated::MachineConfig config;
        config.standard_fds[0] = slave_;
        machine_.emplace(config);
    }
    ~Terminal() {
        if (typist_.joinable()) typist_.join();
        if (master_ >= 0) close(master_);
        close(slave_);
    }

    void type(const std::vector<Typing>& typing) {
        typist_ = std::thread([this, typing] {
            for (const Typing& piece : typing) {
                std::this_thread::sleep_for(20ms);
                if (!wait_for_lines(piece.lines_by_then)) return hang_up("the reader did not return a typed line");
                if (write(master_, piece.keys.data(), piece.keys.size()) != ssize_t(piece.keys.size())) {
                    return hang_up("typing failed");
                }
            }
        });
    }

    // Reads lines until the end of the text; each one counts at once for the typist.
    std::vector<std::string> read_lines() {
        std::vector<std::string> lines;
        for (;;) {
            const char* line = read_text_line(0, typed_line, 80);
            if (line == nullptr) break;
            lines.emplace_back(line);
            returned_.store(static_cast<int>(lines.size()));
        }
        end_error_ = error_number;
        return lines;
    }

    int16_t end_error() const { return end_error_; }
    std::string trouble() {
        if (typist_.joinable()) typist_.join();
        return trouble_;
    }

private:
    bool wait_for_lines(int count) {
        const auto until = Clock::now() + PATIENCE;
        while (returned_.load() < count) {
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void hang_up(const char* why) {
        trouble_ = why;
        close(master_);
        master_ = -1;
    }

    int master_ = -1;
    int slave_ = -1;
    std::optional<TestMachine> machine_;
    std::thread typist_;
    std::atomic<int> returned_{0};
    std::string trouble_;
    int16_t end_error_ = -2;
};

const TerminalCase terminal_cases[] = {
    {"line mode: Enter comes as LF", false,
     {{"hello\n", 0}, {"\n", 1}, {"two words\n", 2}, {"x\n", 3}, {"\x04", 4}},
     {"hello\n", "\n", "two words\n", "x\n"}},
    {"line mode: a line as long as the buffer, its CR the last byte read", false,
     {{std::string(79, 'a') + "\n", 0}, {"b\n", 1}, {"\x04", 2}},
     {std::string(79, 'a') + "\n", "b\n"}},
    {"raw: Enter comes as CR, keys one by one", true,
     {{"a", 0}, {"b", 0}, {"\r", 0}, {"c\r", 1}, {"\x1A", 2}},
     {"ab\n", "c\n"}},
    {"raw: CR LF is one line end, also split over two reads", true,
     {{"ab\r\n", 0}, {"cd\r", 1}, {"\n", 2}, {"ef\n", 2}, {"\x1A", 3}},
     {"ab\n", "cd\n", "ef\n"}},
};

class TerminalLines : public testing::TestWithParam<size_t> {};

TEST_P(TerminalLines, EachLineReturnsAsItIsTyped) {
    const TerminalCase& c = terminal_cases[GetParam()];
    Terminal terminal(c.raw);
    terminal.type(c.typing);
    const std::vector<std::string> lines = terminal.read_lines();
    EXPECT_EQ(terminal.trouble(), "") << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(terminal.end_error(), 0) << c.name << ": the text ends at Ctrl-D or Ctrl-Z";
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalLines, testing::Range<size_t>(0, std::size(terminal_cases)),
                         [](const testing::TestParamInfo<size_t>& info) { return test_name(terminal_cases[info.param].name); });

// The built program on a terminal of its own, as a user runs it: it echoes each line typed
// after a "[" before the next one is typed, and ends at Ctrl-D with status 0.
class EchoProgram {
public:
    EchoProgram() {
        const ProgramCommand line_echo(RIG_LINE_ECHO_PATH, {"line_echo"});
        child_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ == 0) {
            line_echo.exec();
            _exit(127);
        }
    }
    ~EchoProgram() {
        if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(master_);
    }

    bool started() const { return child_ > 0; }
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

    // Reads the terminal until `text` has come out (true) or PATIENCE ran out.
    bool shows(const std::string& text) {
        const auto until = Clock::now() + PATIENCE;
        while (screen_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd p{master_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char bytes[256];
            const ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0) return false;
            screen_.append(bytes, static_cast<size_t>(n));
        }
        return true;
    }

    // The exit status, or -1 when the program is still running after PATIENCE.
    int status() {
        const auto until = Clock::now() + PATIENCE;
        int status = 0;
        while (waitpid(child_, &status, WNOHANG) == 0) {
            if (Clock::now() > until) return -1;
            pollfd p{master_, POLLIN, 0};
            char drain[256];
            if (poll(&p, 1, 1) <= 0 || read(master_, drain, sizeof drain) <= 0) std::this_thread::sleep_for(1ms);
        }
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& screen() const { return screen_; }

private:
    pid_t child_ = -1;
    int master_ = -1;
    std::string screen_;
};

TEST(TerminalProgram, EchoesEachLineAsItIsTyped) {
    EchoProgram program;
    ASSERT_TRUE(program.started());
    for (const std::string line : {"first line", "", "the third"}) {
        std::this_thread::sleep_for(20ms);
        program.type(line + "\n");
        // The terminal turns the program's LF into CR LF on the way out.
        EXPECT_TRUE(program.shows("[" + line + "\r\n")) << "no echo of \"" << line << "\" in: " << program.screen();
    }
    program.type("\x04");
    EXPECT_EQ(program.status(), 0);
}

}  // namespace
}  // namespace rig::test
