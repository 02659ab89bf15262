// DOS paths opened both ways the emulated DOS confines them: by openat2 and by the walk that
// stands in for it. Input: the access byte, then the path. Drive C: holds files, folders and
// links inside and out of it, all with one-letter names; both ways must give the same DOS
// error code, or a handle to the same bytes, and never the file outside the drive, however
// many links the path goes through.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "hosted/emulated_calls.h"
#include "rig/platform/emulated/os/confinement.h"
#include "rig/platform/emulated/machine.h"

namespace {

namespace fs = std::filesystem;
using rig::os::Confinement;

// Of a length no file on the drive has, so that a handle to it shows even when write-only.
constexpr std::string_view SECRET = "the file outside";

void require(bool holds) {
    if (!holds) std::abort();
}

// The folders go when the fuzzer does, however it ends (libFuzzer ends by _Exit): a child
// waits for the pipe to close and removes them.
std::string make_folder_that_goes() {
    std::string name = "/tmp/rig-fuzz-XXXXXX";
    require(mkdtemp(name.data()) != nullptr);
    int ends[2];
    require(pipe(ends) == 0);
    const pid_t child = fork();
    require(child >= 0);
    if (child == 0) {
        close(ends[1]);
        char byte;
        while (read(ends[0], &byte, 1) != 0) {
        }
        std::error_code ignored;
        fs::remove_all(name, ignored);
        _exit(0);
    }
    close(ends[0]);
    return name;
}

// C: and, beside it, a folder no DOS path may reach.
struct Drive {
    std::string folder = make_folder_that_goes();
    std::string root = folder + "/C";
    std::string outside = folder + "/outside";

    Drive() {
        fs::create_directories(outside);
        std::ofstream(outside + "/secret") << SECRET;
        fs::create_directories(root + "/D/E");
        std::ofstream(root + "/A") << "file a";
        std::ofstream(root + "/D/F") << "file f";
        std::ofstream(root + "/D/E/G") << "file g";
        const std::pair<const char*, std::string> links[] = {
            {"S", "D/F"},         {"M", "D"},         {"T", "."},
            {"D/P", ".."},        {"D/E/Q", "../.."}, {"D/E/R", "../../.."},
            {"O", outside},       {"U", "../outside/secret"},
            {"L", "L"},           {"K", "D/E/Q/M/F"}, {"N", "NOWHERE"},
            {"X", "D/F/"},        {"Y", "M/E/"},      {"Z", "D/P/D/P/S"},
            {"D/E/B", "../../A"}, {"V", "D/E/R/x"},
        };
        for (const auto& [name, target] : links) fs::create_symlink(target, root + "/" + name);
        rig::emulated::MachineConfig config;
        config.drive_root = root.c_str();
        config.program_path = "C:\\FUZZ.EXE";
        rig::emulated::boot(config);
        const char* const argv[] = {"fuzz", nullptr};
        rig::emulated::load_process(1, argv);
    }
};

struct Outcome {
    bool carry;
    uint16_t code;
    uint32_t size;
    std::string head;
};

Outcome open_with(Confinement confinement, const std::string& path, uint8_t access) {
    using namespace rig::test;
    rig::os::set_confinement(confinement);
    const Reply reply = dos_open(path, access);
    if (reply.carry) return {true, reply.ax(), 0, {}};
    const uint16_t handle = reply.ax();
    Outcome outcome{false, 0, dos_seek(handle, 2, 0).dx_ax(), {}};
    dos_seek(handle, 0, 0);
    if (access != 1) dos_read_bytes(handle, 16, outcome.head);
    require(!dos_close(handle).carry);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Drive drive;
    if (size < 1 || size > 128) return 0;
    const auto access = static_cast<uint8_t>(data[0] % 3);
    const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
    if (path.find('\0') != std::string::npos) return 0;
    const Outcome beneath = open_with(Confinement::automatic, path, access);
    const Outcome walked = open_with(Confinement::walk, path, access);
    require(beneath.carry == walked.carry && beneath.code == walked.code);
    require(beneath.size == walked.size && beneath.head == walked.head);
    require(beneath.carry || beneath.size != SECRET.size());
    return 0;
}
