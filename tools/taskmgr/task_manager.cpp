/*
 * Installs a resident handler on the multiplex interrupt and answers requests from other programs
 * through it. Start-up checks the id, stores it, reads the old vector and only then sets the new
 * one, because the handler compares against the stored id and needs the old vector for requests it
 * declines. The id and the two data words are shared between start-up, handler and wait.
 */
#include "task_manager.h"

#include "rig/dos/register_block.h"
#include "rig/format/print.h"
#include "rig/host/probe.h"
#include "rig/host/ticks.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"
#include "rig/text/parse.h"

namespace rig::tools {

namespace {

using namespace literals;

constexpr uint8_t MULTIPLEX = 0x2F;
constexpr uint16_t DEFAULT_ID = 0xC0;

uint8_t own_id = 0;
uint16_t own_data[2] = {};  // the waits done, the ticks of the last

// Runs with this program's data segment, whichever program raised the interrupt.
bool answer(platform::Interrupt& raised) {
    platform::Registers& r = raised.regs;
    // False declines the request, leaving it to the handler that was installed before.
    if (high_byte(r.ax) != own_id) return false;
    switch (low_byte(r.ax)) {
    case 0x00:
        r.ax = with_low_byte(r.ax, 0xFF);
        r.bx = TASK_MANAGER_BX;
        r.cx = TASK_MANAGER_CX;
        r.dx = TASK_MANAGER_DX;
        break;
    case 0x10:
        // The caller has another data segment, so it gets a full far address; it can then read the
        // words directly at any time.
        r.dx = platform::data_segment();
        r.ax = platform::near_offset(own_data);
        break;
    case 0x02:
        task_manager_wait(r.dx);
        break;
    // Still reported as handled, so an unknown function at this id never reaches the earlier
    // handler.
    default:
        break;
    }
    return true;
}

// Never returns, which lets task_manager go on after its checks knowing that the id is in range
// and free.
[[noreturn]] void refuse(uint16_t id, bool taken) {
    if (taken) {
        print_handle(2, "TASKMGR: something is installed at multiplex id %02Xh already\n"_fmt, id);
    } else {
        print_handle(2, "TASKMGR: the multiplex id must be 80 to FF (hexadecimal)\n"_fmt);
    }
    exit_process(1);
}

}  // namespace

void task_manager_wait(uint16_t ticks) {
    // The limit is applied before the cast, as 40000 cast to int16_t would be negative.
    busy_wait(ticks > static_cast<uint16_t>(MAX_DELAY_TICKS) ? MAX_DELAY_TICKS : static_cast<int16_t>(ticks));
    // Counted after the wait, so a changed count means that a wait has finished.
    ++own_data[0];
    own_data[1] = ticks;
}

int16_t task_manager(int16_t argc, char** argv) {
    const uint16_t id = argc > 1 ? parse_hex(argv[1]) : DEFAULT_ID;
    // Text without a hexadecimal digit parses as 0 and is refused here too.
    if (id < 0x80 || id > 0xFF) refuse(id, false);
    if (find_multiplex_id(0, 0, static_cast<uint16_t>(id << 8)) != 0) refuse(id, true);
    own_id = static_cast<uint8_t>(id);
    // DOS function 35h returns the current vector in ES:BX; it must be read before 25h replaces it
    // below.
    sys_regs.ax_in = 0x3500 | MULTIPLEX;
    call_interrupt(0x21);
    const FarPtr entry = platform::resident_entry(answer, make_far(sys_regs.es_out, sys_regs.bx_out));
    sys_regs.ax_in = 0x2500 | MULTIPLEX;
    sys_regs.ds_in = entry.segment;
    sys_regs.dx_in = entry.offset;
    call_interrupt(0x21);
    // Puts the program's own data segment back in the shared register block, in place of the
    // entry's segment needed for 25h.
    sys_regs.ds_in = platform::data_segment();
    print_console("TASKMGR: resident at multiplex id %02Xh\n"_fmt, id);
    stay_resident(0);
}

}  // namespace rig::tools
