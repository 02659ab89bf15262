// DOS execute: building a process as DOS loads one (environment block, PSP with the
// command tail, image and data segment), running it on a context of its own until it
// terminates, and ending it.
#include "platform/emulated/dos_execute.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <unistd.h>

#include "platform/emulated/context.h"
#include "platform/emulated/dos.h"
#include "platform/emulated/pc_memory.h"
#include "platform/platform.h"

extern char** environ;

namespace rig::emulated {

namespace {

constexpr uint16_t PSP_PARAGRAPHS = 0x10;
// The emulated image has no machine code; it still occupies as many paragraphs as a small
// real image's code would (and up to the next host page, where its data segment starts).
constexpr uint16_t CODE_PARAGRAPHS = 0x80;
constexpr uint16_t ENVIRONMENT_PARAGRAPHS = 0x80;  // 2 KiB
constexpr uint16_t TAIL_LIMIT = 126;
constexpr uint16_t DOS_OWNER = 0x0008;  // the owner DOS puts in its own blocks

Process process_now{};
ExitRecord exit_now{};

uint32_t text_size(const char* text) { return static_cast<uint32_t>(std::strlen(text)) + 1; }

uint16_t align_up(uint16_t segment, uint16_t alignment) {
    return static_cast<uint16_t>((segment + alignment - 1) / alignment * alignment);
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

constexpr uint32_t NOT_WHOLE = 0xFFFFFFFF;

// The texts one after another, each that fits in what is left of `room`; the bytes used.
uint32_t copy_texts_that_fit(uint8_t* block, const char* const* texts, uint32_t room) {
    uint32_t at = 0;
    for (const char* const* t = texts; t != nullptr && *t != nullptr; ++t) {
        const uint32_t length = text_size(*t);
        if (at + length > room) continue;
        std::memcpy(block + at, *t, length);
        at += length;
    }
    return at;
}

// Zero bytes among `count` bytes from `bytes` (at most 255 x 16), sixteen at a time: each
// lane counts its own, then the lanes are summed.
uint32_t zeros_in(const char* bytes, uint32_t count) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, zero));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    uint32_t zeros = static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    for (; i < count; ++i) zeros += bytes[i] == 0 ? 1 : 0;
    return zeros;
}

static_assert(ENVIRONMENT_PARAGRAPHS * 16u < 4096, "the texts' span is checked to lie within a host page or two");

// The usual case in one copy: texts that lie one after another in host memory, as the
// kernel lays out a new process's environment, and that fit whole. They do when each
// after the first starts just past a zero, later than the one before, and the span from the
// first to the end of the last holds as many zeros as there are texts: then every text
// ends where the next starts. NOT_WHOLE otherwise. (The room is a DOS block's: the lanes
// cannot overflow.)
uint32_t copy_whole_list(uint8_t* block, const char* const* texts, uint32_t room) {
    if (texts == nullptr || texts[0] == nullptr) return 0;
    uint32_t count = 1;
    for (; texts[count] != nullptr; ++count) {
        // Bounded first: within less than a page of the first text, the byte before this
        // one lies on its page or the first text's, both readable.
        if (texts[count] <= texts[count - 1] || static_cast<uintptr_t>(texts[count] - texts[0]) > room) return NOT_WHOLE;
        if (texts[count][-1] != '\0') return NOT_WHOLE;
    }
    const uintptr_t span = static_cast<uintptr_t>(texts[count - 1] - texts[0]) + text_size(texts[count - 1]);
    if (span > room || zeros_in(texts[0], static_cast<uint32_t>(span)) != count) return NOT_WHOLE;
    std::memcpy(block, texts[0], span);
    return static_cast<uint32_t>(span);
}

// The environment block: NAME=value texts that fit, an empty text, a count of 1, the path
// (from DOS 3 on).
uint16_t build_environment(uint16_t owner) {
    const MachineConfig& config = machine_config();
    if (config.no_environment) return 0;
    Cpu cpu{{.bx = ENVIRONMENT_PARAGRAPHS}, 0};
    dos::allocate_memory(cpu);
    if (cpu.carry()) fatal("no memory for an environment block");
    const uint16_t segment = cpu.regs.ax;
    dos::set_owner(segment, owner);
    char path[128];
    if (config.program_path != nullptr) {
        const size_t length = std::min(std::strlen(config.program_path), sizeof path - 1);
        std::memcpy(path, config.program_path, length);
        path[length] = '\0';
    } else {
        host_program_path(path, sizeof path);
    }
    const uint32_t size = ENVIRONMENT_PARAGRAPHS * 16u;
    const uint32_t reserved = 1 + 2 + text_size(path);
    // Made here, then copied in: the block need not be one run of host memory.
    uint8_t block[ENVIRONMENT_PARAGRAPHS * 16u];
    const char* const* texts = config.environment != nullptr ? config.environment : environ;
    uint32_t at = copy_whole_list(block, texts, size - reserved);
    if (at == NOT_WHOLE) at = copy_texts_that_fit(block, texts, size - reserved);
    if (at == 0) block[at++] = 0;  // an empty list still has its end
    block[at++] = 0;
    if (config.dos_major >= 3) {  // DOS 2 puts no count and no path
        block[at++] = 1;
        block[at++] = 0;
        std::memcpy(block + at, path, text_size(path));
        at += text_size(path);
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
constexpr size_t PROGRAM_STACK_SIZE = 512 * 1024;

struct Running {
    Context loader;
    Context program;
};

constinit Running running[MAX_RUNNING] = {};
alignas(4096) char program_stacks[MAX_RUNNING][PROGRAM_STACK_SIZE];  // a top on a page boundary
int running_count = 0;
uint16_t entering_psp = 0;
void (*entering_start)(uint16_t psp) = nullptr;

void enter_program(void* argument) {
    context_started(static_cast<Running*>(argument)->loader);
    entering_start(entering_psp);
}

}  // namespace

const Process& current_process() { return process_now; }

void reset_execute() {
    process_now = {};
    exit_now = {};
    running_count = 0;
}

uint16_t load_process(int argc, const char* const* argv) {
    // As DOS does: the environment block first, then all the rest for the program. Until
    // the PSP is known DOS owns the environment: an owner of 0 would mark it free.
    const uint16_t environment = build_environment(DOS_OWNER);
    uint16_t paragraphs = 0;
    const uint16_t block = dos::allocate_largest(0, paragraphs);
    const uint16_t psp = block;
    dos::set_owner(block, psp);
    if (environment != 0) dos::set_owner(environment, psp);
    const auto end = static_cast<uint16_t>(block + paragraphs);
    build_psp(psp, end, environment, argc, argv);
    const auto code = static_cast<uint16_t>(psp + PSP_PARAGRAPHS + machine_config().image_gap);
    const uint16_t data = align_up(static_cast<uint16_t>(code + CODE_PARAGRAPHS), data_segment_alignment());
    const auto image_end = static_cast<uint16_t>(data + (window_used() + 15) / 16);
    if (image_end > end) fatal("no room for the program's image");
    load_data_segment(data);
    reset_stack();
    process_now = {psp, code, image_end};
    return psp;
}

ExitRecord run_loaded_process(void (*start)(uint16_t psp)) {
    if (running_count == MAX_RUNNING) fatal("programs nested too deep");
    char* stack = program_stacks[running_count];
    Running& run = running[running_count++];
    entering_psp = process_now.psp;
    entering_start = start;
    run.program = make_context(stack, PROGRAM_STACK_SIZE, enter_program, &run);
    switch_context(run.loader, run.program, false);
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
    Running& run = running[--running_count];
    switch_context(run.program, run.loader, true);
    fatal("a terminated program was resumed");
}

}  // namespace rig::emulated
