// The text line reader over arbitrary texts. Input: the buffer size (2 bytes, taken modulo
// 1025), then the text. Every call must give what the text says
// (tests/hosted/text_line_property.h); a mismatch aborts with its reason.
//
// One PC, booted once, and one file in its drive C:, opened once for reading alone, which
// the emulated DOS serves from its mapping of the file. Each run writes the text over the
// file from the host, as another program would, and reads it from the start: the mapping
// learns of the write from its watch. Opening a file anew each run would make and give up
// a watch each time, which costs far more than the reading.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosted/emulated_calls.h"
#include "hosted/text_line_property.h"
#include "rig/platform/emulated/machine.h"

namespace {

// In memory where the host has it, so that a write costs no disk's journal.
char drive_root[] = "/dev/shm/rig-line-fuzz-XXXXXX";
char drive_root_on_disk[] = "/tmp/rig-line-fuzz-XXXXXX";
const char* drive = nullptr;
std::string text_path;
int writer = -1;     // the host's descriptor for writing the text
size_t written = 0;  // the bytes the file holds
int16_t reader = 0;  // the DOS handle the line reader reads

void remove_drive() {
    unlink(text_path.c_str());
    rmdir(drive);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    drive = mkdtemp(drive_root) != nullptr ? drive_root : mkdtemp(drive_root_on_disk);
    if (drive == nullptr) std::abort();
    text_path = std::string(drive) + "/TEXT.TXT";
    writer = open(text_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (writer < 0) std::abort();
    std::atexit(remove_drive);
    rig::emulated::MachineConfig config;
    config.drive_root = drive;
    config.program_path = "C:\\FUZZ\\LINES.EXE";
    rig::emulated::boot(config);
    const char* const argv[] = {"lines", nullptr};
    rig::emulated::load_process(1, argv);
    const rig::test::Reply opened = rig::test::dos_open("TEXT.TXT", 0);
    if (opened.carry) std::abort();
    reader = static_cast<int16_t>(opened.ax());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint16_t raw_size;
    std::memcpy(&raw_size, data, 2);
    const auto line_size = static_cast<int16_t>(raw_size % 1025);
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (pwrite(writer, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
    if (text.size() < written && ftruncate(writer, static_cast<off_t>(text.size())) != 0) std::abort();
    written = text.size();
    rig::test::dos_seek(static_cast<uint16_t>(reader), 0, 0);
    const std::string wrong = rig::test::check_text_lines(reader, text, line_size);
    if (!wrong.empty()) {
        std::fprintf(stderr, "text line reader: %s\n", wrong.c_str());
        std::abort();
    }
    return 0;
}
