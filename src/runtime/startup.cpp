// Start-up: record the process facts, copy the command tail, cut the memory block to the
// image and probe the coprocessor, then hand over to program_entry.
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

namespace rig {

namespace {

constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL_TEXT = 0x81;
constexpr uint16_t PSP_PARAGRAPHS = 0x10;
// The PSP's tail area ends at FFh, so at most 127 bytes follow the length byte.
constexpr uint8_t TAIL_TEXT_LIMIT = COMMAND_TAIL_SIZE - 1;

void copy_command_tail(uint16_t psp) {
    uint8_t length = platform::far_read8(make_far(psp, PSP_TAIL_LENGTH));
    if (length > TAIL_TEXT_LIMIT) length = TAIL_TEXT_LIMIT;
    for (uint8_t i = 0; i < length; ++i) {
        command_tail[i] = static_cast<char>(platform::far_read8(make_far(psp, uint16_t(PSP_TAIL_TEXT + i))));
    }
    command_tail[length] = '\0';
}

void resize_block(uint16_t segment, uint16_t paragraphs) {
    platform::dos_direct(0x4A00, paragraphs, segment);
}

// The image does not lie behind the PSP: give the gap back and take the image's block as
// our own, cut to the image. Should DOS hand out another block, or none, the image would lie
// in memory DOS thinks free: that block goes back and the PSP's block covers the image again.
void claim_image_block(uint16_t code) {
    resize_block(psp_segment, static_cast<uint16_t>(code - psp_segment - 1));
    const uint16_t largest = platform::dos_direct(0x4800, 0xFFFF, 0).bx;
    const platform::DirectResult block = platform::dos_direct(0x4800, largest, 0);
    if (block.carry || block.ax != code) {
        if (!block.carry) platform::dos_direct(0x4900, 0, block.ax);
        resize_block(psp_segment, program_paragraphs);
        return;
    }
    image_block_segment = code;
    resize_block(code, static_cast<uint16_t>(image_end_segment - code));
    resize_block(psp_segment, PSP_PARAGRAPHS);
}

}  // namespace

[[noreturn]] void start_process(uint16_t psp) {
    psp_segment = psp;
    copy_command_tail(psp);
    image_end_segment = platform::image_end_segment();
    program_paragraphs = static_cast<uint16_t>(image_end_segment - psp_segment);
    resize_block(psp_segment, program_paragraphs);
    const uint16_t code = platform::code_segment();
    if (code != psp_segment + PSP_PARAGRAPHS) claim_image_block(code);
    fpu_control_word = platform::fpu_probe();
    fpu_present = (fpu_control_word >> 8) == 0x03 ? 1 : 0;
    program_entry(command_tail);
}

}  // namespace rig
