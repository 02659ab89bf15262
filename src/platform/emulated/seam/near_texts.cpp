// The seam's near texts on the emulated PC: librig's own lie in the data segment as linked
// (platform/near.h takes them there directly); a program's are copied once into the room
// after the linked near data, as entries of a size word and the text's bytes. Each text
// kept its entry's room at the link; a text that comes without it (a program built
// otherwise) and finds the room full stops the program. They are kept with the near data
// as linked, so that every program loaded later finds them too.
#include <cstring>

#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/near.h"

namespace rig::platform {

namespace {

uint32_t room_end = 0;  // past the last entry; 0 until the first text is copied

uint16_t entry_size(const uint8_t* entry) { return static_cast<uint16_t>(entry[0] | (entry[1] << 8)); }

}  // namespace

uint16_t near_text_offset(const char* text, uint16_t size) {
    uint8_t* image = emulated::linked_near_data();
    uint32_t at = emulated::linked_near_data_end();
    for (; at < room_end; at += 2u + entry_size(image + at)) {
        if (entry_size(image + at) == size && std::memcmp(image + at + 2, text, size) == 0) return static_cast<uint16_t>(at + 2);
    }
    if (at + 2u + size > emulated::texts_room_end()) os::fatal("the program's constant texts do not fit the room its link kept in the data segment");
    image[at] = static_cast<uint8_t>(size);
    image[at + 1] = static_cast<uint8_t>(size >> 8);
    std::memcpy(image + at + 2, text, size);
    room_end = at + 2u + size;
    // In the data segment now shown as well.
    emulated::extend_window(room_end);
    std::memcpy(__rig_window_start + at, image + at, 2u + size);
    return static_cast<uint16_t>(at + 2);
}

}  // namespace rig::platform
