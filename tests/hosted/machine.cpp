#include "machine.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <utility>
#include <vector>

#include "rig/dos/error_number.h"
#include "rig/dos/register_block.h"

namespace rig::test {

namespace {

// The drives of the machines alive now, each with the process that made it: a forked child
// holds its parent's list too, and must not take the parent's folders with it.
std::vector<std::pair<pid_t, std::string>>& live_drives() {
    static std::vector<std::pair<pid_t, std::string>> drives;
    return drives;
}

}  // namespace

TestMachine::TestMachine(emulated::MachineConfig config) {
    char pattern[] = "/tmp/rig-drive-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    root_ = made;
    live_drives().emplace_back(getpid(), root_);
    config.drive_root = root_.c_str();
    if (config.program_path == nullptr) config.program_path = "C:\\TESTS\\RIGTEST.EXE";
    emulated::boot(config);
    const char* const argv[] = {"rigtest", nullptr};
    emulated::load_process(1, argv);
    // A process starts from a freshly loaded image.
    sys_regs = {};
    error_number = 0;
    if (chdir(root_.c_str()) != 0) std::abort();
}

TestMachine::~TestMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    std::erase(live_drives(), std::pair{getpid(), root_});
}

void exit_child(int status) {
    for (const auto& [maker, root] : live_drives()) {
        std::error_code ignored;
        if (maker == getpid()) std::filesystem::remove_all(root, ignored);
    }
    std::_Exit(status);
}

}  // namespace rig::test
