// Integer powers modulo 2^32; the count is a number of multiplications.
#pragma once

#include <cstdint>

namespace rig {

int32_t power_long(int16_t base, uint16_t count);
int32_t power_of_ten(uint16_t count);

}  // namespace rig
