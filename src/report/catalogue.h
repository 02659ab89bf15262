// The message catalogue: the product word and the texts of the report line, by module
// number and message number. Read-only; the caller keeps the index in range.
#pragma once

#include <cstdint>

namespace rig {

inline constexpr int16_t MODULE_ROWS = 22;
inline constexpr int16_t MODULE_NONE = 21;  // the empty text: no module part in the line
inline constexpr int16_t MESSAGE_ROWS = 42;
inline constexpr int16_t MESSAGE_UNKNOWN = 41;

extern const char product_word[];  // "DunaRig"

// Each row a near text, handed to the format engine as it stands.
extern const char* const module_names[MODULE_ROWS];
extern const char* const message_texts[MESSAGE_ROWS];

}  // namespace rig
