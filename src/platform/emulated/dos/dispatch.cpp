// INT 21h: one table from function number to service, through which every raise of INT 21h
// reaches its service (dos.h).
#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/write.h"

namespace rig::emulated::dos {

namespace {

struct Entry {
    uint8_t function;
    Service service;
};

constexpr Entry services[] = {
    {0x25, set_vector},        {0x30, get_version},  {0x31, stay_resident},
    {0x35, get_vector},        {0x3C, create_file},  {0x3D, open_file},
    {0x3E, close_handle},      {0x3F, read_handle},  {WRITE_TO_HANDLE, write_handle},
    {0x41, delete_file},       {0x42, seek_handle},  {0x45, duplicate_handle},
    {0x46, force_duplicate_handle}, {0x48, allocate_memory},  {0x49, free_memory},
    {0x4A, resize_memory},     {0x4C, terminate},    {0x4D, get_return_code},
    {0x5C, lock_region},       {0x5E, machine_name}, {0x62, get_psp},
};

void invalid_function(Cpu& cpu) { cpu.fail(INVALID_FUNCTION); }

constexpr ServiceTable as_booted = [] {
    ServiceTable table{};
    for (Service& s : table.by_function) s = invalid_function;
    for (const Entry& entry : services) table.by_function[entry.function] = entry.service;
    return table;
}();

// The register block's raise runs the write itself while the entry for 40h is it (dos/write.h).
static_assert(as_booted.by_function[WRITE_TO_HANDLE] == write_handle);

}  // namespace

constinit ServiceTable service_table = as_booted;

void reset_services() { service_table = as_booted; }

Service hook_service(uint8_t function, Service service) {
    const Service previous = service_table.by_function[function];
    service_table.by_function[function] = service;
    return previous;
}

void interrupt_21h(Cpu& cpu, void*) { service_table.by_function[cpu.ah()](cpu); }

}  // namespace rig::emulated::dos
