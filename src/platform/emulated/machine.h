// The emulated PC as a whole: what a test or the Linux command configures, and the loader
// that runs a program on it as DOS would.
#pragma once

#include <cstdint>

namespace rig::emulated {

// The BIOS clock's source: days since some fixed day, and ticks since that day's midnight.
struct ClockReading {
    uint32_t day;
    uint32_t ticks;
};
using ClockSource = ClockReading (*)();

// Host local time at about 18.2 ticks a second.
ClockReading host_clock();

struct MachineConfig {
    uint8_t dos_major = 5;
    uint8_t dos_minor = 0;
    // The network's machine name for 5E00h (up to 15 characters); none: no network.
    const char* machine_name = nullptr;
    uint8_t machine_name_number = 1;
    // The host folder that is the root of drive C:.
    const char* drive_root = ".";
    // The first program's path as DOS shows it in the environment; none: derived from the
    // host path of the running executable. Each later program loaded in the machine is
    // shown the path it is run by, its argv[0].
    const char* program_path = nullptr;
    // Host environment texts (NAME=value), null-terminated list; none: the host's own.
    const char* const* environment = nullptr;
    bool no_environment = false;
    // Host descriptors behind handles 0, 1 and 2; -1 leaves the handle closed.
    int standard_fds[3] = {0, 1, 2};
    // Paragraphs between the PSP and the image; 0 places the image directly behind it.
    uint16_t image_gap = 0;
    ClockSource clock = host_clock;
    bool coprocessor = true;
    // The minor-127 host (dos_minor 127): interrupt FFh answers function 2 (AX = 0002h,
    // SI = 0048h) with this AL and waits AX ticks when SI = 003Fh; FAh answers this AX.
    uint8_t host_function_2 = 0x12;
    uint16_t host_fa_answer = 0x7F01;
    // A network: the multiplex check B800h answers AL = FFh and this BX.
    bool network = false;
    uint16_t network_bx = 0;
    // Other resident programs on the multiplex interrupt, hooked in this order: an id (0:
    // none) and the BX, CX and DX their installation check answers with AL = FFh.
    struct MultiplexProgram {
        uint8_t id;
        uint16_t bx, cx, dx;
    };
    MultiplexProgram multiplex_programs[4] = {};
    // The registers of each raise kept for a test to look at (raise_at), on host pages of
    // their own; every raise is counted either way.
    bool keep_raises = false;
};

// A new machine: memory cleared, vectors pointing at the BIOS and DOS, no process.
void boot(const MachineConfig& config);
const MachineConfig& machine_config();

// Builds a process as DOS loads one: memory block, PSP with the command tail, environment
// block, image and data segment. The process does not run; library calls work in it.
// Returns the PSP segment.
uint16_t load_process(int argc, const char* const* argv);

// Loads a process and runs it from its start-up until it terminates; returns its exit
// status (the low byte), as DOS returns it to the parent.
struct ExitRecord {
    uint8_t status;
    bool resident;
    uint16_t kept_paragraphs;
};
ExitRecord run_program(int argc, const char* const* argv);

// The status of the last terminated program (4Dh).
ExitRecord last_exit();

}  // namespace rig::emulated
