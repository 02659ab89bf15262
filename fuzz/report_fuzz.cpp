// The report command over any command tail, as its start-up finds the tail in the PSP.
// Input: the PSP's bytes from 80h on: the length byte (any value, past 127 too), then the
// 127 bytes of the tail area (any bytes: CR, NUL, spaces, none of them); missing bytes are
// zero. The command runs from its start-up in one PC, booted once, and must write exactly
// one line to handle 2, at most 127 bytes ended by CR LF, and end with status 0. ASan
// stops a write past the start-up's copy of the tail, the vector of words, the program's
// name or the display name (the system's statics keep their red zones in this build).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/platform.h"

namespace {

constexpr uint16_t PSP_TAIL = 0x80;
constexpr size_t TAIL_AREA = 0x80;  // the length byte and the 127 bytes up to FFh
constexpr size_t LINE_LIMIT = 127;

int error_output = -1;  // the reading end of the pipe behind handle 2

[[noreturn]] void fail(const char* what, const std::string& line) {
    std::fprintf(stderr, "report command: %s (%zu bytes written)\n", what, line.size());
    std::abort();
}

std::string written_line() {
    std::string line;
    char bytes[512];
    for (ssize_t n; (n = read(error_output, bytes, sizeof bytes)) > 0;) line.append(bytes, static_cast<size_t>(n));
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) std::abort();
    error_output = ends[0];
    static const char* const environment[] = {"PATH=C:\\DOS", nullptr};
    rig::emulated::MachineConfig config;
    config.program_path = "C:\\RIG\\RIGERR.EXE";
    config.environment = environment;
    config.standard_fds[0] = -1;
    config.standard_fds[1] = -1;
    config.standard_fds[2] = ends[1];
    rig::emulated::boot(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t tail[TAIL_AREA] = {};
    std::memcpy(tail, data, size < TAIL_AREA ? size : TAIL_AREA);
    const char* const argv[] = {"rigerr", nullptr};
    const uint16_t psp = rig::emulated::load_process(1, argv);
    rig::emulated::copy_in(rig::make_far(psp, PSP_TAIL), tail, TAIL_AREA);
    const rig::emulated::ExitRecord exit = rig::emulated::run_loaded_process(rig::start_process);
    const std::string line = written_line();
    if (exit.status != 0 || exit.resident) fail("a status other than 0", line);
    if (line.size() < 2 || line.size() > LINE_LIMIT) fail("a line of no length or longer than 127 bytes", line);
    if (line.compare(line.size() - 2, 2, "\r\n") != 0) fail("a line not ended by CR LF", line);
    if (line.find_first_of("\r\n") != line.size() - 2) fail("more than one line", line);
    return 0;
}
