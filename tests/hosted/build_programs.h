// The build's own programs (rigerr, hostinfo, line_echo, own_name), started as a user starts
// them: by the host itself where it runs them; where it cannot (a cross build's tests, run
// under qemu-user), through the emulator the build names (CMAKE_CROSSCOMPILING_EMULATOR, here
// RIG_TEST_EMULATOR, empty for a build of the host's own), which is given the program's
// argv[0] by qemu-user's -0.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host_features.h"

namespace rig::test {

// The host runs the build's programs itself: an exec of one is not refused as of a format it
// does not know (ENOEXEC). Asked once, of rigerr, which writes a line and exits 0.
inline bool host_runs_build_programs() {
    static const bool runs = asked_in_a_child([] {
        const int nothing = open("/dev/null", O_RDWR);
        for (int handle = 0; handle <= 2; ++handle) dup2(nothing, handle);
        char* const argv[] = {const_cast<char*>(RIG_RIGERR_PATH), nullptr};
        execv(RIG_RIGERR_PATH, argv);
        return errno != ENOEXEC;
    });
    return runs;
}

// The programs run through an emulator: what a test asks of a program's own process (an
// address space limit) then falls on the emulator as well.
inline bool build_programs_emulated() { return !host_runs_build_programs(); }

// The words that start the program at `path` with `args` (its argv[0] first; none: the
// path). Made before a fork, as it allocates.
class ProgramCommand {
public:
    ProgramCommand(const std::string& path, std::vector<std::string> args) : file_(path), words_(std::move(args)) {
        if (words_.empty()) words_.push_back(path);
        std::vector<std::string> emulator;
        std::istringstream words(RIG_TEST_EMULATOR);
        for (std::string word; words >> word;) emulator.push_back(word);
        if (build_programs_emulated() && !emulator.empty()) {
            file_ = emulator.front();
            emulator.insert(emulator.end(), {"-0", words_.front(), path});
            words_.erase(words_.begin());
            words_.insert(words_.begin(), emulator.begin(), emulator.end());
        }
        for (std::string& word : words_) argv_.push_back(word.data());
        argv_.push_back(nullptr);
    }
    // argv points into the words.
    ProgramCommand(const ProgramCommand&) = delete;
    ProgramCommand& operator=(const ProgramCommand&) = delete;

    // The file to execute: the program, or the emulator (searched for in PATH).
    const char* file() const { return file_.c_str(); }
    char* const* argv() const { return argv_.data(); }
    // As one line for a shell.
    std::string line() const {
        std::string line;
        for (const std::string& word : words_) line += (line.empty() ? "" : " ") + word;
        return line;
    }

    // execvp, or posix_spawnp, of the command: only what fails returns.
    void exec(char* const* environment = environ) const { execvpe(file(), argv(), environment); }
    int spawn(pid_t* pid, const posix_spawn_file_actions_t* actions, char* const* environment = environ) const {
        return posix_spawnp(pid, file(), actions, nullptr, argv(), environment);
    }

private:
    std::string file_;
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

}  // namespace rig::test
