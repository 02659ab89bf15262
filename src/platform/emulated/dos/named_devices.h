// The devices DOS names in every folder and with any extension: NUL, CON, PRN, AUX, COM1-COM4,
// LPT1-LPT3 and CLOCK$, and the host descriptor that stands for each when it is opened.
#pragma once

#include <cstdint>

#include "rig/platform/emulated/os/descriptors.h"

namespace rig::emulated::dos {

enum class Device : uint8_t {
    none,     // the name is no device's
    null,     // takes every byte, reads as the end
    console,  // the process's terminal, or without one the host's standard input and output
    absent,   // no printer, serial line or clock driver: reads as the end, writes fail
};

// The device that `name`, a name as DOS keeps it ("NUL", "con.txt"), stands for.
Device device_named(const char* name);

// A host descriptor for the device, opened with `access`; else the host's error negated.
int open_device(Device device, os::Access access);

}  // namespace rig::emulated::dos
