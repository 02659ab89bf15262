// The seam's near texts on the emulated PC: a template's statics cannot be given a section,
// so near_text<"..."> copies its text once into a pool in the near data.
#include <cstring>

#include "platform/emulated/pc/memory.h"
#include "platform/near.h"

namespace rig::platform {

namespace {

// Entries of a size word and the text's bytes, a size of 0 after the last. Near data of the
// program (not the PC's state), so it is in the image every load copies; among the statics
// that are zero as linked, of which a load copies only the entries kept so far.
constexpr uint16_t POOL_SIZE = 0x1000;
[[gnu::section("rig_pool")]] uint8_t near_text_pool[POOL_SIZE];

uint16_t entry_size(const uint8_t* entry) { return static_cast<uint16_t>(entry[0] | (entry[1] << 8)); }

void write_entry(uint8_t* into, const char* text, uint16_t size) {
    into[0] = static_cast<uint8_t>(size);
    into[1] = static_cast<uint8_t>(size >> 8);
    std::memcpy(into + 2, text, size);
}

}  // namespace

uint16_t near_text_offset(const char* text, uint16_t size) {
    const uint16_t pool = near_offset(near_text_pool);
    uint16_t at = 0;
    for (; at + 2 <= POOL_SIZE && entry_size(near_text_pool + at) != 0;
         at = static_cast<uint16_t>(at + 2 + entry_size(near_text_pool + at))) {
        const uint16_t length = entry_size(near_text_pool + at);
        if (length == size && std::memcmp(near_text_pool + at + 2, text, size) == 0) return static_cast<uint16_t>(pool + at + 2);
    }
    if (size == 0 || at + 2 + size + 2 > POOL_SIZE) emulated::fatal("the pool of near texts is full");
    // In the data segment now shown, and in the near data that later loads copy.
    write_entry(near_text_pool + at, text, size);
    emulated::keep_in_linked_image(static_cast<uint16_t>(pool + at), near_text_pool + at, static_cast<uint16_t>(2 + size));
    return static_cast<uint16_t>(pool + at + 2);
}

}  // namespace rig::platform
