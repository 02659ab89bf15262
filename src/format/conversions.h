// The text conversions of the engine (C, S and M, V, F). Each extends the conversion text
// of format_state and counts its characters against the width.
#pragma once

#include <cstdint>

namespace rig {

void convert_character(uint16_t newline_mode);
void convert_c_string(uint16_t newline_mode);
void convert_counted_string(uint16_t newline_mode);
void convert_float();

}  // namespace rig
