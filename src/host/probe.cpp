// The environment probe. Every raise goes through the register block, and the probe relies
// on its inputs persisting: the search stores AL once, interrupt FAh gets the inputs that
// interrupt FFh was given.
#include "rig/host/probe.h"

#include "rig/dos/register_block.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

namespace rig {

uint16_t delay_method = 0;
uint16_t probe_flag_a = 0;
uint16_t probe_flag_b = 0;
uint16_t host_fa_result = 0;
uint16_t network_kind = 0;
char machine_name[MACHINE_NAME_SIZE] = {};
uint16_t machine_name_number = 0;
uint16_t multiplex_probed = 0;
uint8_t probe_dos_major = 0;
uint8_t probe_dos_minor = 0;
uint16_t task_manager_word = 0;
FarPtr task_manager_data = make_far(0, 0);
uint8_t task_manager_id = 0;

namespace {

constexpr uint8_t DOS = 0x21;
constexpr uint8_t HOST_FA = 0xFA;
constexpr uint8_t MINOR_127 = 127;
constexpr uint8_t INSTALLED = 0xFF;
constexpr uint8_t FIRST_ID = 0x80;

// The minor-127 host: function 2 through FFh, then FAh with the same inputs.
void probe_minor_127_host() {
    delay_method = 2;
    sys_regs.ax_in = 0x0002;
    sys_regs.si_in = 0x0048;
    call_interrupt(HOST_SERVICES);
    if ((low_byte(sys_regs.ax_out) & 0x0F) != 2) probe_flag_a = 1;
    host_fa_result = call_interrupt(HOST_FA);
}

void probe_task_manager() {
    task_manager_id = find_multiplex_id(TASK_MANAGER_BX, TASK_MANAGER_CX, TASK_MANAGER_DX);
    if (task_manager_id == 0) return;
    delay_method = 1;
    sys_regs.ax_in = static_cast<uint16_t>((task_manager_id << 8) | 0x10);
    call_interrupt(MULTIPLEX);
    task_manager_data = make_far(sys_regs.dx_out, sys_regs.ax_out);
}

// A name that begins with spaces reads from its first other byte; trailing spaces stay.
void read_machine_name() {
    sys_regs.ax_in = 0x5E00;
    sys_regs.ds_in = platform::data_segment();
    sys_regs.dx_in = platform::near_offset(machine_name);
    call_interrupt(DOS);
    for (uint16_t i = 0; i < MACHINE_NAME_SIZE && machine_name[i] == ' '; ++i) machine_name[i] = '\0';
    machine_name_number = low_byte(sys_regs.cx_out);
}

bool probe_network() {
    sys_regs.ax_in = 0xB800;
    call_interrupt(MULTIPLEX);
    if (low_byte(sys_regs.ax_out) == 0) return false;
    network_kind = (sys_regs.bx_out & 0x8000u) != 0 ? 1 : 2;
    return true;
}

}  // namespace

void probe_environment() {
    task_manager_data = make_far(platform::data_segment(), platform::near_offset(&task_manager_word));
    if (use_dos_at_startup == 0) {
        probe_flag_a = 1;
        probe_flag_b = 1;
        return;
    }
    sys_regs.ax_in = 0x3000;
    call_interrupt(DOS);
    probe_dos_major = low_byte(sys_regs.ax_out);
    probe_dos_minor = high_byte(sys_regs.ax_out);
    if (probe_dos_minor == MINOR_127) return probe_minor_127_host();
    if (probe_dos_major < 3) return;
    multiplex_probed = 1;
    probe_task_manager();
    if (probe_network()) read_machine_name();
}

// AL is stored once and only AH steps; BX, CX and DX go in as earlier calls left them.
uint8_t find_multiplex_id(uint16_t bx_word, uint16_t cx_word, uint16_t dx_word) {
    if (bx_word == 0 && cx_word == 0) {
        const uint8_t id = high_byte(dx_word);
        sys_regs.ax_in = static_cast<uint16_t>(id << 8);
        call_interrupt(MULTIPLEX);
        return low_byte(sys_regs.ax_out) == INSTALLED ? id : 0;
    }
    sys_regs.ax_in = static_cast<uint16_t>(FIRST_ID << 8);
    for (;;) {
        const uint8_t id = high_byte(sys_regs.ax_in);
        if (id == 0) return 0;
        call_interrupt(MULTIPLEX);
        if (low_byte(sys_regs.ax_out) == INSTALLED && sys_regs.bx_out == bx_word && sys_regs.cx_out == cx_word &&
            sys_regs.dx_out == dx_word) {
            return id;
        }
        sys_regs.ax_in = with_high_byte(sys_regs.ax_in, static_cast<uint8_t>(id + 1));
    }
}

}  // namespace rig
