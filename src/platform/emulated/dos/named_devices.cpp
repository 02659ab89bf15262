/*
 * Recognises a DOS device by its name and supplies the host descriptor that stands for it.
 * device_named() looks up the part before the dot in a fixed table, and open_device() turns that
 * answer into an open descriptor or -1. A console that cannot be opened as the terminal falls back
 * to a copy of a standard descriptor, then to /dev/null.
 */
#include "platform/emulated/dos/named_devices.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/emulated/dos/names.h"
#include "platform/emulated/machine.h"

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
int console_without_terminal(int access_flags) {
    const int standard = machine_config().standard_fds[access_flags == O_RDONLY ? 0 : 1];
    // Copying to 3 or above keeps the result off descriptors 0-2, and closing the copy leaves the
    // configured one open. Reading and writing together (O_RDWR) takes entry 1.
    const int fd = standard >= 0 ? fcntl(standard, F_DUPFD_CLOEXEC, 3) : -1;
    return fd >= 0 ? fd : open("/dev/null", access_flags | O_CLOEXEC);
}

// A device that is not there: one end of a connection whose other end is gone.
int absent_device() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    close(ends[1]);
    return ends[0];
}

}  // namespace

Device device_named(const char* name) {
    char base[9];
    size_t n = 0;
    for (; name[n] != '\0' && name[n] != '.' && n < 8; ++n) base[n] = name[n];
    // More text after eight characters means the base is too long to be a device: "CON.TXT" stops
    // at the dot with "CON", "CONSOLE12" stops at the "2" and is refused.
    if (name[n] != '\0' && name[n] != '.') return Device::none;
    base[n] = '\0';
    for (const DeviceName& device : DEVICES) {
        if (same_name(base, device.name)) return device.device;
    }
    return Device::none;
}

int open_device(Device device, int access_flags) {
    switch (device) {
        case Device::none: break;
        case Device::null: return open("/dev/null", access_flags | O_CLOEXEC);
        case Device::console: {
            const int fd = open("/dev/tty", access_flags | O_CLOEXEC | O_NOCTTY);
            return fd >= 0 ? fd : console_without_terminal(access_flags);
        }
        case Device::absent: return absent_device();
    }
    errno = ENODEV;
    return -1;
}

}  // namespace rig::emulated::dos
