// The tick clock and delay: a BIOS tick count that keeps growing across midnight, and a
// wait by seconds or milliseconds in the way the environment probe chose.
#pragma once

#include <cstdint>

namespace rig {

inline constexpr uint32_t TICKS_PER_DAY = 0x1800B0;  // 1573040
inline constexpr int32_t TICKS_PER_SECOND = 18;

// The longest wait: the tick count is 16 bits, and the busy-wait's reach from its start
// is half the 16-bit circle.
inline constexpr int16_t MAX_DELAY_TICKS = 32767;
inline constexpr int16_t MAX_DELAY_SECONDS = 1820;

// The ticks of all the midnights read_ticks has seen; 0 at load.
extern uint32_t midnight_ticks;

// The BIOS count since midnight plus midnight_ticks.
uint32_t read_ticks();

// The tick count delay hands to its way of waiting: 0 or more is seconds (18 ticks each),
// below 0 the magnitude in milliseconds (times 18, over 1000, truncated). A number of
// seconds past 1820 waits MAX_DELAY_TICKS, the longest wait there is, never a short or
// a wrapped one.
int16_t delay_ticks(int16_t amount);

// Waits by delay_method: 1 the task manager, 2 the minor-127 host, any other the
// busy-wait. Always 0.
int16_t delay(int16_t amount);

// Spins on read_ticks until more than `ticks` (0 to 32767) have passed since the first
// reading: between `ticks` and `ticks` + 1 tick periods, the longest about 30 minutes.
void busy_wait(int16_t ticks);

}  // namespace rig
