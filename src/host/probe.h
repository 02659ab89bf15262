// The environment probe: what the library runs under (the DOS version, the minor-127 host,
// a resident task manager, the network and the machine's name), left in the host
// description for delay and for programs built on the library.
#pragma once

#include <cstdint>

#include "rig/platform/far_ptr.h"

namespace rig {

// The task manager's installation-check answer in BX, CX and DX: "TSKMGR" byte by byte.
inline constexpr uint16_t TASK_MANAGER_BX = 0x5354;
inline constexpr uint16_t TASK_MANAGER_CX = 0x4D4B;
inline constexpr uint16_t TASK_MANAGER_DX = 0x5247;

inline constexpr uint16_t MACHINE_NAME_SIZE = 16;

// The interrupts the probe and the waits ask: the multiplex (task manager) and the
// minor-127 host's services.
inline constexpr uint8_t MULTIPLEX = 0x2F;
inline constexpr uint8_t HOST_SERVICES = 0xFF;

// The host description: all zero at load.
extern uint16_t delay_method;  // 0 busy-wait, 1 the task manager, 2 the minor-127 host
extern uint16_t probe_flag_a;
extern uint16_t probe_flag_b;
extern uint16_t host_fa_result;
extern uint16_t network_kind;  // 0 none found, 1 BX bit 15 set, 2 clear
extern char machine_name[MACHINE_NAME_SIZE];
extern uint16_t machine_name_number;
extern uint16_t multiplex_probed;
extern uint8_t probe_dos_major;
extern uint8_t probe_dos_minor;
extern uint16_t task_manager_word;
extern FarPtr task_manager_data;  // never null once the probe has started
extern uint8_t task_manager_id;

// Fills the host description; each run sets what its path reaches.
void probe_environment();

// The multiplex id (80h-FFh) whose installation check answers with the three words, or 0.
// With the first two words 0, tests only the id in the third word's high byte.
uint8_t find_multiplex_id(uint16_t bx_word, uint16_t cx_word, uint16_t dx_word);

}  // namespace rig
