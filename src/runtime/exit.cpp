// Every way out of the process: release the image's own block, then hand DOS the status.
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

namespace rig {

uint16_t program_paragraphs = 0;
uint16_t image_block_segment = 0;

namespace {

constexpr uint16_t with_status(uint16_t function, uint16_t status) {
    return static_cast<uint16_t>(function | (status & 0xFF));
}

}  // namespace

[[noreturn]] void exit_process(uint16_t status) {
    if (image_block_segment != 0) platform::dos_direct(0x4900, 0, image_block_segment);
    platform::dos_exit(with_status(0x4C00, status), 0);
}

[[noreturn]] void exit_program(uint16_t status) { exit_process(status); }

[[noreturn]] void stay_resident(uint16_t status) {
    if (image_block_segment != 0) exit_process(255);
    platform::dos_exit(with_status(0x3100, status), static_cast<uint16_t>(program_paragraphs + 16));
}

}  // namespace rig
