#include "machine.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "dos/error_number.h"
#include "dos/register_block.h"

namespace rig::test {

TestMachine::TestMachine(emulated::MachineConfig config) {
    char pattern[] = "/tmp/rig-drive-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    root_ = made;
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
}

}  // namespace rig::test
