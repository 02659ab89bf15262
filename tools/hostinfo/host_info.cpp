/*
 * Probes the environment once, prints the values the probe headers expose, and then takes the
 * arguments from left to right. The probe comes before the description, which reads those shared
 * values directly. Each argument is either the exact word that starts a delay measurement or a
 * number tested as a multiplex id, and none affects the next.
 */
#include "host_info.h"

#include "rig/format/print.h"
#include "rig/host/probe.h"
#include "rig/host/ticks.h"
#include "rig/platform/platform.h"
#include "rig/text/parse.h"

namespace rig::tools {

namespace {

using namespace literals;

const char* yes_no(uint16_t flag) { return flag != 0 ? "yes" : "no"; }

// Equal only if both strings reach their NUL together, so a prefix does not match. Case counts:
// "DELAY" is not "delay" and goes on to be read as a hexadecimal number.
bool same(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b) {
        if (*a == '\0') return true;
    }
    return false;
}

void print_description() {
    print_console("DOS version: %U.%02U\n"_fmt, uint16_t{probe_dos_major}, uint16_t{probe_dos_minor});
    if (probe_dos_minor == 127) {
        print_console("minor-127 host: yes, FAh answered %04Xh\n"_fmt, host_fa_result);
    } else {
        print_console("minor-127 host: no\n"_fmt);
    }
    print_console("multiplex probed: %s\n"_fmt, yes_no(multiplex_probed));
    // Id 0 stands for no task manager, so the far read through task_manager_data happens only when
    // one was found.
    if (task_manager_id != 0) {
        print_console("task manager: id %02Xh, data at %04X:%04X holding %U\n"_fmt, uint16_t{task_manager_id},
                      task_manager_data.segment, task_manager_data.offset, platform::far_read16(task_manager_data));
    } else {
        print_console("task manager: none\n"_fmt);
    }
    print_console("delay method: %U\n"_fmt, delay_method);
    if (network_kind != 0) {
        print_console("network: kind %U\n"_fmt, network_kind);
        print_console("machine name: \"%.16S\" number %U\n"_fmt, machine_name, machine_name_number);
    } else {
        print_console("network: none\n"_fmt);
    }
    print_console("probe flags: %U %U\n"_fmt, probe_flag_a, probe_flag_b);
}

void measure_delay() {
    const uint32_t before = read_ticks();
    delay(1);
    // The second reading is an argument, so it is taken before the line is printed and the output
    // time is not counted.
    print_console("delay (1): %LU ticks\n"_fmt, read_ticks() - before);
}

}  // namespace

int16_t host_info(int16_t argc, char** argv) {
    probe_environment();
    print_description();
    for (int16_t i = 1; i < argc; ++i) {
        if (same(argv[i], "delay")) {
            measure_delay();
            continue;
        }
        // Only the low byte is kept, so "1C0" tests C0h; an argument that starts with no
        // hexadecimal digit tests id 0.
        const uint16_t id = static_cast<uint16_t>(parse_hex(argv[i]) & 0xFF);
        // The id goes in the high byte, as AH carries it on the multiplex interrupt: C0h becomes
        // C000h, with function 00h in the low byte.
        const uint8_t found = find_multiplex_id(0, 0, static_cast<uint16_t>(id << 8));
        print_console("id %02Xh: %s\n"_fmt, id, found != 0 ? "installed" : "nothing");
    }
    return 0;
}

}  // namespace rig::tools
