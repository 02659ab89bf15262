// Booting the emulated PC: every piece of machine state set anew in one place, and the
// configuration kept as a copy of its own.
#include "rig/platform/emulated/machine.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "rig/platform/emulated/pc/bios.h"
#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/execute.h"
#include "rig/platform/emulated/pc/configured_residents.h"
#include "rig/platform/emulated/os/clock.h"
#include "rig/platform/emulated/os/mappings.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/emulated/pc/vectors.h"

namespace rig::emulated {

namespace {

constexpr size_t MACHINE_NAME_SIZE = 17;  // the 16 bytes 5E00h fills, and a NUL
constexpr size_t PROGRAM_PATH_SIZE = PATH_MAX;  // kept whole: DOS gets its end (the name) however long
constexpr size_t ENVIRONMENT_TEXT_SIZE = 0x8000;  // what a DOS environment can hold
constexpr size_t ENVIRONMENT_ENTRIES = 1024;

// The configuration as booted, its texts copied apart (on host pages taken at the first
// boot): the caller's may go away.
constinit MachineConfig kept_config{};

struct KeptNames {
    char machine_name[MACHINE_NAME_SIZE];
    char program_path[PROGRAM_PATH_SIZE];
    char drive_root[PATH_MAX];  // last: a short root takes no page of its own
};

struct KeptEnvironment {
    char environment_text[ENVIRONMENT_TEXT_SIZE];
    const char* environment[ENVIRONMENT_ENTRIES + 1];
};

struct Kept {
    KeptNames names;
    KeptEnvironment environment;
};

Kept* kept = nullptr;

// Copies `text` into `into` (cut to fit); returns the copy, or null for null.
const char* keep_text(char* into, size_t size, const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(into, text, length);
    into[length] = '\0';
    return into;
}

const char* const* keep_environment(const char* const* texts) {
    if (texts == nullptr) return nullptr;
    size_t used = 0;
    size_t count = 0;
    for (; *texts != nullptr && count < ENVIRONMENT_ENTRIES; ++texts) {
        const size_t length = std::strlen(*texts) + 1;
        if (used + length > ENVIRONMENT_TEXT_SIZE) break;
        std::memcpy(kept->environment.environment_text + used, *texts, length);
        kept->environment.environment[count++] = kept->environment.environment_text + used;
        used += length;
    }
    kept->environment.environment[count] = nullptr;
    return kept->environment.environment;
}

void keep_config(const MachineConfig& config) {
    if (kept == nullptr) kept = static_cast<Kept*>(os::host_pages(sizeof(Kept), "no host memory for the machine's configuration"));
    KeptNames& names = kept->names;
    kept_config = config;
    kept_config.machine_name = keep_text(names.machine_name, MACHINE_NAME_SIZE, config.machine_name);
    if (config.drive_root != nullptr && std::strlen(config.drive_root) >= PATH_MAX) os::fatal("a drive root path too long");
    kept_config.drive_root = keep_text(names.drive_root, PATH_MAX, config.drive_root);
    kept_config.program_path = keep_text(names.program_path, PROGRAM_PATH_SIZE, config.program_path);
    kept_config.environment = keep_environment(config.environment);
}

}  // namespace

// The host's local time (os/clock.h) as the BIOS counts it.
ClockReading host_clock() {
    const os::LocalTime now = os::local_time();
    const int64_t local = now.seconds;
    const int64_t day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const auto ms = static_cast<uint64_t>(local - day * 86400) * 1000ull + now.milliseconds;
    // 1193180 / 65536 ticks a second.
    const auto ticks = static_cast<uint32_t>(ms * 1193180ull / (65536ull * 1000ull));
    return {static_cast<uint32_t>(day), ticks};
}

void boot(const MachineConfig& config) {
    keep_config(config);
    clear_memory();
    reset_stack();
    reset_processor();
    keep_raises(kept_config.keep_raises);
    const FarPtr iret = install_routine([](Cpu&, void*) {}, nullptr);
    set_every_vector(iret);
    // A vector pointing at a plain IRET byte acts the same; the BIOS's is at F000:FF53.
    write8(0xFFF53, 0xCF);
    dos::reset_services();
    set_vector(0x21, install_routine(dos::interrupt_21h, nullptr));
    set_vector(0x1A, install_routine(bios_clock, nullptr));
    reset_bios();
    install_residents(kept_config);
    dos::reset_arena();
    dos::reset_handles(kept_config);
    reset_execute();
}

const MachineConfig& machine_config() { return kept_config; }

}  // namespace rig::emulated
