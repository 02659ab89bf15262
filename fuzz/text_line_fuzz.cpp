// The text line reader over arbitrary texts. Input: the buffer size (2 bytes, taken modulo
// 1025), then the text, which the emulated DOS serves from a host file. Every call must give
// what the text says (tests/hosted/text_line_property.h); a mismatch aborts with its reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "hosted/emulated_calls.h"
#include "hosted/text_line_property.h"
#include "platform/emulated/machine.h"

namespace {

const std::string& drive_root() {
    static const std::string root = [] {
        char pattern[] = "/tmp/rig-line-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        return std::string(pattern);
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint16_t raw_size;
    std::memcpy(&raw_size, data, 2);
    const auto line_size = static_cast<int16_t>(raw_size % 1025);
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::ofstream(drive_root() + "/TEXT.TXT", std::ios::binary | std::ios::trunc) << text;

    rig::emulated::MachineConfig config;
    config.drive_root = drive_root().c_str();
    config.program_path = "C:\\FUZZ\\LINES.EXE";
    rig::emulated::boot(config);
    const char* const argv[] = {"lines", nullptr};
    rig::emulated::load_process(1, argv);
    const auto handle = static_cast<int16_t>(rig::test::dos_open("TEXT.TXT", 0).ax());
    const std::string wrong = rig::test::check_text_lines(handle, text, line_size);
    if (!wrong.empty()) {
        std::fprintf(stderr, "text line reader: %s\n", wrong.c_str());
        std::abort();
    }
    return 0;
}
