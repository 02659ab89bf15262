// Booting the emulated PC and loading programs on it.
#include "platform/emulated/machine.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

#include "platform/emulated/dos.h"
#include "platform/emulated/memory.h"
#include "platform/emulated/process.h"
#include "platform/emulated/vectors.h"
#include "platform/platform.h"

extern char** environ;

namespace rig::emulated {

namespace {

constexpr uint16_t PSP_PARAGRAPHS = 0x10;
// The emulated image has no machine code; it still occupies as many paragraphs as a small
// real image's code would, so the data segment lies where it would on DOS.
constexpr uint16_t CODE_PARAGRAPHS = 0x80;
constexpr uint16_t ENVIRONMENT_PARAGRAPHS = 0x80;  // 2 KiB
constexpr uint16_t TAIL_LIMIT = 126;
constexpr uint16_t DOS_OWNER = 0x0008;  // the owner DOS puts in its own blocks

MachineConfig config_now;
uint16_t psp_now = 0;
uint16_t code_now = 0;
uint16_t image_end_now = 0;
ExitRecord exit_now{};

// The BIOS clock: ticks since midnight in CX:DX, AL nonzero once after midnight passed.
uint32_t clock_day = 0;
bool clock_started = false;

uint32_t text_size(const char* text) { return static_cast<uint32_t>(std::strlen(text)) + 1; }

void bios_clock(Cpu& cpu, void*) {
    if (cpu.ah() != 0x00) return;
    const ClockReading now = config_now.clock();
    if (!clock_started) {
        clock_day = now.day;
        clock_started = true;
    }
    const bool rolled = now.day != clock_day;
    clock_day = now.day;
    cpu.regs.cx = static_cast<uint16_t>(now.ticks >> 16);
    cpu.regs.dx = static_cast<uint16_t>(now.ticks);
    cpu.set_al(rolled ? 1 : 0);
}

// The program's path as DOS would show it: C: and the host path, upper case, backslashes.
void host_program_path(char* out, size_t size) {
    char host[512];
    const ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
    host[n > 0 ? n : 0] = '\0';
    size_t o = 0;
    out[o++] = 'C';
    out[o++] = ':';
    for (const char* p = host; *p != '\0' && o + 1 < size; ++p) {
        const char c = *p == '/' ? '\\' : *p;
        out[o++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
    }
    out[o] = '\0';
}

// The environment block: NAME=value texts that fit, an empty text, a count of 1, the path
// (from DOS 3 on).
uint16_t build_environment(uint16_t owner) {
    if (config_now.no_environment) return 0;
    Cpu cpu{{0, ENVIRONMENT_PARAGRAPHS, 0, 0, 0, 0, 0, 0}, 0};
    dos::allocate_memory(cpu);
    if (cpu.carry()) fatal("no memory for an environment block");
    const uint16_t segment = cpu.regs.ax;
    dos::set_owner(segment, owner);
    char path[128];
    if (config_now.program_path != nullptr) {
        std::strncpy(path, config_now.program_path, sizeof path - 1);
        path[sizeof path - 1] = '\0';
    } else {
        host_program_path(path, sizeof path);
    }
    const uint32_t size = ENVIRONMENT_PARAGRAPHS * 16u;
    const uint32_t reserved = 1 + 2 + text_size(path);
    uint32_t at = 0;
    const char* const* texts = config_now.environment != nullptr ? config_now.environment : environ;
    for (const char* const* t = texts; t != nullptr && *t != nullptr; ++t) {
        const uint32_t length = text_size(*t);
        if (at + length + reserved > size) continue;
        copy_in({static_cast<uint16_t>(at), segment}, *t, length);
        at += length;
    }
    if (at == 0) write8((segment << 4) + at++, 0);  // an empty list still has its end
    write8((segment << 4) + at++, 0);
    if (config_now.dos_major < 3) return segment;  // DOS 2 puts no count and no path
    write16((segment << 4) + at, 1);
    at += 2;
    copy_in({static_cast<uint16_t>(at), segment}, path, text_size(path));
    return segment;
}

// PSP: INT 20h at 0, the top of memory at 2, the environment at 2Ch, the tail from 80h.
void build_psp(uint16_t psp, uint16_t end, uint16_t environment, int argc, const char* const* argv) {
    const uint32_t at = static_cast<uint32_t>(psp) << 4;
    for (uint32_t i = 0; i < 0x100; ++i) write8(at + i, 0);
    write8(at, 0xCD);
    write8(at + 1, 0x20);
    write16(at + 2, end);
    write16(at + 0x2C, environment);
    char tail[TAIL_LIMIT];
    uint32_t length = 0;
    for (int i = 1; i < argc; ++i) {
        if (length < TAIL_LIMIT) tail[length++] = ' ';
        for (const char* p = argv[i]; *p != '\0' && length < TAIL_LIMIT; ++p) tail[length++] = *p;
    }
    write8(at + 0x80, static_cast<uint8_t>(length));
    copy_in({0x81, psp}, tail, length);
    write8(at + 0x81 + length, '\r');
}

}  // namespace

ClockReading host_clock() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    const uint64_t ms = ((local.tm_hour * 60ull + local.tm_min) * 60ull + local.tm_sec) * 1000ull +
                        static_cast<uint64_t>(tv.tv_usec / 1000);
    // 1193180 / 65536 ticks a second.
    const auto ticks = static_cast<uint32_t>(ms * 1193180ull / (65536ull * 1000ull));
    return {static_cast<uint32_t>(local.tm_year * 366 + local.tm_yday), ticks};
}

void boot(const MachineConfig& config) {
    config_now = config;
    clear_memory();
    clear_routines();
    clock_started = false;
    const FarPtr iret = install_routine([](Cpu&, void*) {}, nullptr);
    for (uint16_t n = 0; n < 256; ++n) set_vector(static_cast<uint8_t>(n), iret);
    // A vector pointing at a plain IRET byte acts the same; the BIOS's is at F000:FF53.
    write8(0xFFF53, 0xCF);
    set_vector(0x21, install_routine(dos::interrupt_21h, nullptr));
    set_vector(0x1A, install_routine(bios_clock, nullptr));
    dos::reset_arena();
    dos::reset_handles(config);
    psp_now = 0;
    exit_now = {};
    reset_stack();
}

const MachineConfig& machine_config() { return config_now; }

uint16_t load_process(int argc, const char* const* argv) {
    // As DOS does: the environment block first, then all the rest for the program. Until
    // the PSP is known DOS owns the environment: an owner of 0 would mark it free.
    const uint16_t environment = build_environment(DOS_OWNER);
    uint16_t paragraphs = 0;
    const uint16_t block = dos::allocate_largest(0, paragraphs);
    const uint16_t psp = block;
    dos::set_owner(block, psp);
    if (environment != 0) dos::set_owner(environment, psp);
    build_psp(psp, static_cast<uint16_t>(block + paragraphs), environment, argc, argv);
    code_now = static_cast<uint16_t>(psp + PSP_PARAGRAPHS + config_now.image_gap);
    const auto data = static_cast<uint16_t>(code_now + CODE_PARAGRAPHS);
    place_window(data);
    reload_window_image();
    image_end_now = static_cast<uint16_t>(data + (window_used() + 15) / 16);
    psp_now = psp;
    reset_stack();
    return psp;
}

ExitRecord last_exit() { return exit_now; }

uint16_t current_psp() { return psp_now; }

std::jmp_buf*& return_point() {
    static std::jmp_buf* point = nullptr;
    return point;
}

[[noreturn]] void end_process(ExitRecord exit) {
    exit_now = exit;
    if (exit.resident) {
        Cpu cpu{{0, exit.kept_paragraphs, 0, 0, 0, 0, 0, psp_now}, 0};
        dos::resize_memory(cpu);
    } else {
        dos::free_owned_by(psp_now);
    }
    dos::close_all_handles();
    dos::reset_handles(config_now);
    if (return_point() != nullptr) std::longjmp(*return_point(), 1);
    std::exit(exit.status);
}

}  // namespace rig::emulated

namespace rig::platform {

uint16_t code_segment() { return emulated::code_now; }
uint16_t image_end_segment() { return emulated::image_end_now; }

DirectResult dos_direct(uint16_t ax, uint16_t bx, uint16_t es) {
    emulated::Cpu cpu{{ax, bx, 0, 0, 0, 0, data_segment(), es}, emulated::current_flags()};
    emulated::run_handler(emulated::get_vector(0x21), cpu);
    return {cpu.regs.ax, cpu.regs.bx, cpu.carry()};
}

[[noreturn]] void dos_exit(uint16_t ax, uint16_t dx) {
    emulated::Cpu cpu{{ax, 0, 0, dx, 0, 0, data_segment(), 0}, emulated::current_flags()};
    emulated::run_handler(emulated::get_vector(0x21), cpu);
    emulated::fatal("DOS returned from a terminate call");
}

// The host's x87, as FNINIT leaves it, unless the machine is configured without one.
uint16_t fpu_probe() { return emulated::machine_config().coprocessor ? 0x037F : 0; }

}  // namespace rig::platform
