// DOS execute: building a process as DOS loads one (environment block, PSP with the
// command tail, image and data segment), running it on a context of its own until it
// terminates, and ending it.
#include "rig/platform/emulated/dos/execute.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rig/platform/emulated/os/context.h"
#include "rig/platform/emulated/os/mappings.h"
#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/program_path.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/platform.h"

extern char** environ;

namespace rig::emulated {

namespace {

constexpr uint16_t PSP_PARAGRAPHS = 0x10;
// The emulated image has no machine code; it still occupies as many paragraphs as a small
// real image's code would (and up to the next 4 KiB, where its data segment starts).
constexpr uint16_t CODE_PARAGRAPHS = 0x80;
constexpr uint16_t ENVIRONMENT_PARAGRAPHS = 0x80;  // 2 KiB
constexpr uint16_t TAIL_LIMIT = 126;
constexpr uint16_t DOS_OWNER = 0x0008;  // the owner DOS puts in its own blocks

Process process_now{};
ExitRecord exit_now{};
// Whether a program was loaded since the machine booted: the first is the one configured,
// or the host's own executable.
bool loaded_one = false;

uint32_t text_size(const char* text) { return static_cast<uint32_t>(std::strlen(text)) + 1; }

uint16_t align_up(uint16_t segment, uint16_t alignment) {
    return static_cast<uint16_t>((segment + alignment - 1) / alignment * alignment);
}

// The texts one after another, each that fits in what is left of `room`; the bytes used.
// Texts that lie one after another in host memory, as the kernel lays out a new process's
// environment, are copied in one run.
uint32_t copy_texts_that_fit(uint8_t* block, const char* const* texts, uint32_t room) {
    uint32_t at = 0;
    const char* run = nullptr;  // the texts taken and not yet copied, one after another
    uint32_t run_size = 0;
    for (const char* const* t = texts; t != nullptr && *t != nullptr; ++t) {
        const uint32_t size = text_size(*t);
        if (at + run_size + size > room) continue;
        if (*t != run + run_size) {
            if (run_size != 0) std::memcpy(block + at, run, run_size);
            at += run_size;
            run = *t;
            run_size = 0;
        }
        run_size += size;
    }
    if (run_size != 0) std::memcpy(block + at, run, run_size);
    return at + run_size;
}

// The program's path for its environment block, as DOS gives each program the path it was
// loaded from: the first program's as configured, or the host path of the running
// executable; a later one's from the name it is run by.
void program_path(char* out, size_t size, int argc, const char* const* argv) {
    const char* const configured = machine_config().program_path;
    if (loaded_one && argc > 0 && argv[0] != nullptr) {
        dos_program_path(out, size, argv[0], std::strlen(argv[0]));
    } else if (configured != nullptr) {
        dos_program_path(out, size, configured, std::strlen(configured));
    } else {
        host_program_path(out, size);
    }
}

// The environment block: NAME=value texts that fit, an empty text, a count of 1, the path
// (from DOS 3 on).
uint16_t build_environment(uint16_t owner, int argc, const char* const* argv) {
    const MachineConfig& config = machine_config();
    if (config.no_environment) return 0;
    Cpu cpu{{.bx = ENVIRONMENT_PARAGRAPHS}, 0};
    dos::allocate_memory(cpu);
    if (cpu.carry()) os::fatal("no memory for an environment block");
    const uint16_t segment = cpu.regs.ax;
    dos::set_owner(segment, owner);
    char path[128];  // a DOS path's room
    program_path(path, sizeof path, argc, argv);
    const uint32_t size = ENVIRONMENT_PARAGRAPHS * 16u;
    const uint32_t path_size = text_size(path);
    const uint32_t reserved = 1 + 2 + path_size;
    // Made here, then copied in: the block need not be one run of host memory.
    uint8_t block[ENVIRONMENT_PARAGRAPHS * 16u];
    const char* const* texts = config.environment != nullptr ? config.environment : environ;
    uint32_t at = copy_texts_that_fit(block, texts, size - reserved);
    if (at == 0) block[at++] = 0;  // an empty list still has its end
    block[at++] = 0;
    if (config.dos_major >= 3) {  // DOS 2 puts no count and no path
        block[at++] = 1;
        block[at++] = 0;
        std::memcpy(block + at, path, path_size);
        at += path_size;
    }
    copy_in(make_far(segment, 0), block, at);
    return segment;
}

// PSP: INT 20h at 0, the top of memory at 2, the environment at 2Ch, the tail from 80h.
void build_psp(uint16_t psp, uint16_t end, uint16_t environment, int argc, const char* const* argv) {
    const uint32_t at = static_cast<uint32_t>(psp) << 4;
    constexpr uint8_t zeros[0x100] = {};
    copy_in(make_far(psp, 0), zeros, sizeof zeros);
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
    copy_in(make_far(psp, 0x81), tail, length);
    write8(at + 0x81 + length, '\r');
}

// A running program has a host stack of its own: terminate switches back to the loader
// that started it, and the program's frames are left as they are, never unwound. (A
// program may run another, so there are a few.)
constexpr int MAX_RUNNING = 4;
constexpr size_t PROGRAM_STACK_SIZE = 256 * 1024;

struct Running {
    os::Context loader;
    os::Context program;
};

// Each on the stack of the loader that runs it, which waits in run_loaded_process until the
// program ends: the contexts' states are large, and a static table of them would take
// pages of its own.
Running* running[MAX_RUNNING] = {};
char* program_stacks[MAX_RUNNING] = {};  // each taken when a program first runs at its depth
int running_count = 0;
uint16_t entering_psp = 0;
void (*entering_start)(uint16_t psp) = nullptr;

void enter_program(void* argument) {
    os::context_started(static_cast<Running*>(argument)->loader);
    entering_start(entering_psp);
}

}  // namespace

const Process& current_process() { return process_now; }

void reset_execute() {
    process_now = {};
    exit_now = {};
    running_count = 0;
    loaded_one = false;
}

uint16_t load_process(int argc, const char* const* argv) {
    // As DOS does: the environment block first, then all the rest for the program. Until
    // the PSP is known DOS owns the environment: an owner of 0 would mark it free.
    const uint16_t environment = build_environment(DOS_OWNER, argc, argv);
    loaded_one = true;
    uint16_t paragraphs = 0;
    const uint16_t block = dos::allocate_largest(0, paragraphs);
    const uint16_t psp = block;
    dos::set_owner(block, psp);
    if (environment != 0) dos::set_owner(environment, psp);
    const auto end = static_cast<uint16_t>(block + paragraphs);
    build_psp(psp, end, environment, argc, argv);
    const auto code = static_cast<uint16_t>(psp + PSP_PARAGRAPHS + machine_config().image_gap);
    const uint16_t data = align_up(static_cast<uint16_t>(code + CODE_PARAGRAPHS), data_segment_alignment());
    const auto image_end = static_cast<uint16_t>(data + (window_size() + 15) / 16);
    if (image_end > end) os::fatal("no room for the program's image");
    load_data_segment(data);
    reset_stack();
    process_now = {psp, code, image_end};
    return psp;
}

ExitRecord run_loaded_process(void (*start)(uint16_t psp)) {
    if (running_count == MAX_RUNNING) os::fatal("programs nested too deep");
    char*& stack = program_stacks[running_count];
    if (stack == nullptr) stack = static_cast<char*>(os::host_pages(PROGRAM_STACK_SIZE, "no host memory for a program's stack"));
    Running run;
    running[running_count++] = &run;
    entering_psp = process_now.psp;
    entering_start = start;
    os::make_context(run.program, stack, PROGRAM_STACK_SIZE, enter_program, &run);
    os::switch_context(run.loader, run.program, false);
    return exit_now;
}

ExitRecord last_exit() { return exit_now; }

[[noreturn]] void end_process(ExitRecord exit) {
    exit_now = exit;
    const uint16_t psp = process_now.psp;
    if (exit.resident) {
        Cpu cpu{{.bx = exit.kept_paragraphs, .es = psp}, 0};
        dos::resize_memory(cpu);
    } else {
        dos::free_owned_by(psp);
    }
    dos::end_handles(machine_config());
    if (running_count == 0) std::exit(exit.status);
    Running& run = *running[--running_count];
    os::switch_context(run.program, run.loader, true);
    os::fatal("a terminated program was resumed");
}

}  // namespace rig::emulated
