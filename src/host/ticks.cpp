// The tick clock over BIOS interrupt 1Ah, and delay's three ways of waiting.
#include "rig/host/ticks.h"

#include "rig/dos/register_block.h"
#include "rig/host/probe.h"

namespace rig {

uint32_t midnight_ticks = 0;

namespace {

constexpr uint8_t BIOS_CLOCK = 0x1A;
constexpr uint16_t HOST_WAIT = 0x003F;
constexpr uint8_t TASK_MANAGER_WAIT = 0x02;

}  // namespace

// The midnight flag is read once per call: a day's ticks are added when it is set.
uint32_t read_ticks() {
    sys_regs.ax_in = 0x0000;
    call_interrupt(BIOS_CLOCK);
    const uint32_t since_midnight = (static_cast<uint32_t>(sys_regs.cx_out) << 16) | sys_regs.dx_out;
    if (low_byte(sys_regs.ax_out) != 0) midnight_ticks += TICKS_PER_DAY;
    return since_midnight + midnight_ticks;
}

int16_t delay_ticks(int16_t amount) {
    if (amount > MAX_DELAY_SECONDS) return MAX_DELAY_TICKS;
    if (amount >= 0) return static_cast<int16_t>(amount * TICKS_PER_SECOND);
    // -32768 has a magnitude in 32 bits: 589 ticks.
    return static_cast<int16_t>(-static_cast<int32_t>(amount) * TICKS_PER_SECOND / 1000);
}

// The wait is over once the 16-bit difference lies in the half of the circle just above
// `ticks`: more than `ticks`, by at most 32768. Below 32767 that is the reading where the
// difference taken signed first exceeds `ticks`; none exceeds 32767, so the longest wait
// needs the wider half. The 16-bit difference stays right when the low word wraps.
void busy_wait(int16_t ticks) {
    const uint32_t start = read_ticks();
    const auto past = static_cast<uint16_t>(ticks + 1);
    while (static_cast<int16_t>(static_cast<uint16_t>(read_ticks() - start - past)) < 0) {
    }
}

int16_t delay(int16_t amount) {
    const int16_t ticks = delay_ticks(amount);
    if (delay_method == 1) {
        sys_regs.ax_in = static_cast<uint16_t>((task_manager_id << 8) | TASK_MANAGER_WAIT);
        sys_regs.dx_in = static_cast<uint16_t>(ticks);
        call_interrupt(MULTIPLEX);
    } else if (delay_method == 2) {
        sys_regs.ax_in = static_cast<uint16_t>(ticks);
        sys_regs.si_in = HOST_WAIT;
        call_interrupt(HOST_SERVICES);
    } else {
        busy_wait(ticks);
    }
    return 0;
}

}  // namespace rig
