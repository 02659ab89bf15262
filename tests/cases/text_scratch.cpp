#include "cases/text_scratch.h"

#include "rig/platform/platform.h"

namespace rig::test {

namespace {

constexpr uint16_t SEGMENT_PARAGRAPHS = 0x1000;

}  // namespace

// The process's block is first cut to the PSP and the image, as the start-up does (a
// loaded test process on the emulated PC still holds all memory); then 64 KiB are taken.
ScratchSegment::ScratchSegment() {
    const uint16_t psp = platform::dos_direct(0x6200, 0, 0).bx;
    platform::dos_direct(0x4A00, static_cast<uint16_t>(platform::image_end_segment() - psp), psp);
    const platform::DirectResult block = platform::dos_direct(0x4800, SEGMENT_PARAGRAPHS, 0);
    if (!block.carry) segment_ = block.ax;
}

ScratchSegment::~ScratchSegment() {
    if (taken()) platform::dos_direct(0x4900, 0, segment_);
}

void ScratchSegment::put(uint16_t offset, const char* bytes, uint16_t count) const {
    for (uint16_t i = 0; i < count; ++i) platform::far_write8(at(offset).advanced(i), static_cast<uint8_t>(bytes[i]));
}

uint16_t ScratchSegment::mismatch(uint16_t offset, const char* bytes, uint16_t count) const {
    for (uint16_t i = 0; i < count; ++i) {
        if (platform::far_read8(at(offset).advanced(i)) != static_cast<uint8_t>(bytes[i])) return static_cast<uint16_t>(i + 1);
    }
    return 0;
}

}  // namespace rig::test
