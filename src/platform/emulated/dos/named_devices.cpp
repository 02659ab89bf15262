/*
 * Matches a name, less its extension, against a fixed table, then turns the device found into a
 * host descriptor. The console tries the terminal first, then a copy of a configured standard
 * descriptor, then the null device.
 */
#include "rig/platform/emulated/dos/named_devices.h"

#include <cerrno>
#include <cstddef>

#include "rig/platform/emulated/dos/names.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/emulated/os/device_files.h"

namespace rig::emulated::dos {

namespace {

struct DeviceName {
    const char* name;
    Device device;
};

constexpr DeviceName DEVICES[] = {
    {"NUL", Device::null},     {"CON", Device::console},  {"PRN", Device::absent},  {"AUX", Device::absent},
    {"COM1", Device::absent},  {"COM2", Device::absent},  {"COM3", Device::absent}, {"COM4", Device::absent},
    {"LPT1", Device::absent},  {"LPT2", Device::absent},  {"LPT3", Device::absent}, {"CLOCK$", Device::absent},
};

// The console without a terminal: a copy of what handle 0 (for reading) or 1 stands for.
int console_without_terminal(os::Access access) {
    // Access for both reading and writing counts as output here and takes entry 1.
    const int standard = machine_config().standard_fds[access == os::Access::read ? 0 : 1];
    // A negative entry skips the copy and, like a failed copy, leads to the null device.
    const int fd = standard >= 0 ? os::copy_above_standard(standard) : -1;
    return fd >= 0 ? fd : os::open_null(access);
}

}  // namespace

Device device_named(const char* name) {
    char base[9];
    size_t n = 0;
    // Stops at the first dot, so "con.txt" gives "con" (n = 3); eight characters at most leave
    // base[8] for the NUL.
    for (; name[n] != '\0' && name[n] != '.' && n < 8; ++n) base[n] = name[n];
    if (name[n] != '\0' && name[n] != '.') return Device::none;
    base[n] = '\0';
    for (const DeviceName& device : DEVICES) {
        if (same_name(base, device.name)) return device.device;
    }
    return Device::none;
}

int open_device(Device device, os::Access access) {
    switch (device) {
        case Device::none: break;
        case Device::null: return os::open_null(access);
        case Device::console: {
            const int fd = os::open_terminal(access);
            return fd >= 0 ? fd : console_without_terminal(access);
        }
        case Device::absent: return os::open_absent();
    }
    // Reached for Device::none alone; negative, so it can't pass for a descriptor.
    return -ENODEV;
}

}  // namespace rig::emulated::dos
