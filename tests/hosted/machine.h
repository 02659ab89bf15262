// A fresh emulated PC for each hosted test: drive C: in a new temporary folder, DOS 5.00,
// a process loaded and ready for library calls, the library's register block cleared.
#pragma once

#include <string>

#include "rig/platform/emulated/machine.h"

namespace rig::test {

class TestMachine {
public:
    explicit TestMachine(emulated::MachineConfig config = {});
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    const std::string& drive_root() const { return root_; }
    // The host path of a file on drive C:.
    std::string host_path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

// Ends a test's forked child with `status`. The drives of the machines the child made go
// with it: its _Exit runs no destructor, and would leave their folders in /tmp.
[[noreturn]] void exit_child(int status);

}  // namespace rig::test
