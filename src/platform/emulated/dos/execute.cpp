// DOS execute: building a process as DOS loads one (environment block, PSP with the
// command tail, image and data segment), running it on a context of its own until it
// terminates, and ending it.
#include "platform/emulated/dos/execute.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <unistd.h>

#include "platform/emulated/linux/context.h"
#include "platform/emulated/linux/host_pages.h"
#include "platform/emulated/dos/dos.h"
#include "platform/emulated/pc/memory.h"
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

// One character of a host path as DOS shows it: upper case, a backslash for '/'.
char dos_path_character(char c) {
    if (c == '/') return '\\';
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

// Eight of them at once, in the bytes of a word. Each test is a sum into a byte's bit 7
// from the seven bits below it, which no byte's sum carries out of. (Plain words: SSE
// constants would lie in the compiler's pool, which the data segment's window collects.)
uint64_t dos_path_characters(uint64_t bytes) {
    constexpr uint64_t EACH = 0x0101010101010101;  // 1 in every byte
    constexpr uint64_t HIGH = 0x80 * EACH;
    constexpr uint64_t LOW = ~HIGH;
    const uint64_t off_slash = bytes ^ ('/' * EACH);  // zero where a byte is '/'
    const uint64_t slashes = ~(((off_slash & LOW) + LOW) | off_slash) & HIGH;
    bytes ^= (slashes >> 7) * ('/' ^ '\\');
    const uint64_t low = bytes & LOW;
    const uint64_t lower = (low + (0x80 - 'a') * EACH) & ~(low + (0x80 - '{') * EACH) & ~bytes & HIGH;
    return bytes - (lower >> 2);  // 80h >> 2 is the 20h between the cases
}

// The program's path as DOS would show it, from the host's.
void host_program_path(char* out, size_t size) {
    char host[512];
    const ssize_t n = readlink("/proc/self/exe", host, sizeof host);
    dos_program_path(out, size, host, n > 0 ? static_cast<size_t>(n) : 0);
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

// Copies a block of 16 and counts its zeros, each lane those at its place.
void copy_16_counting_zeros(uint8_t* to, const char* from, __m128i& lanes) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
    lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, _mm_setzero_si128()));
}

// Copies `count` bytes (at most 255 x 16) and returns how many of them are zero: 64 at a
// time, then 16, then the last 16 again, counting only the lanes not yet counted; the lanes
// are summed at the end.
uint32_t copy_counting_zeros(uint8_t* to, const char* from, uint32_t count) {
    if (count < 16) {
        uint32_t zeros = 0;
        for (uint32_t i = 0; i < count; ++i) {
            to[i] = static_cast<uint8_t>(from[i]);
            zeros += to[i] == 0 ? 1 : 0;
        }
        return zeros;
    }
    __m128i lanes = _mm_setzero_si128();
    uint32_t at = 0;
    for (; at + 64 <= count; at += 64) {
        copy_16_counting_zeros(to + at, from + at, lanes);
        copy_16_counting_zeros(to + at + 16, from + at + 16, lanes);
        copy_16_counting_zeros(to + at + 32, from + at + 32, lanes);
        copy_16_counting_zeros(to + at + 48, from + at + 48, lanes);
    }
    for (; at + 16 <= count; at += 16) copy_16_counting_zeros(to + at, from + at, lanes);
    // Of the last 16, the lanes from 16 - rest on are new: a mask read `rest` bytes into
    // sixteen zero bytes, then sixteen FFh.
    static constexpr uint8_t NEW_LANES[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint32_t rest = count - at;
    __m128i last = _mm_setzero_si128();
    copy_16_counting_zeros(to + count - 16, from + count - 16, last);
    const __m128i new_lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(NEW_LANES + rest));
    lanes = _mm_add_epi8(lanes, _mm_and_si128(last, new_lanes));
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}

static_assert(ENVIRONMENT_PARAGRAPHS * 16u < 4096, "the texts' span is checked to lie within a host page or two");

// The usual case in one copy: texts that lie one after another in host memory, as the
// kernel lays out a new process's environment, and that fit whole. They do when each
// after the first starts just past a zero, less than `room` past the one before, and the
// span from the first to the end of the last fits and holds as many zeros as there are
// texts: then every text ends where the next starts. NOT_WHOLE otherwise, the block's bytes
// then of no use. (The room is a DOS block's: the lanes cannot overflow.)
uint32_t copy_whole_list(uint8_t* block, const char* const* texts, uint32_t room) {
    if (texts == nullptr || texts[0] == nullptr) return 0;
    const char* const* last = texts;
    for (const char* const* next = texts + 1; *next != nullptr; last = next++) {
        // Bounded first: less than a page past a readable text, the byte before this one
        // lies on that text's page or this one's.
        const uintptr_t step = reinterpret_cast<uintptr_t>(*next) - reinterpret_cast<uintptr_t>(*last);
        if (step - 1 >= room || (*next)[-1] != '\0') return NOT_WHOLE;
    }
    const uintptr_t span = reinterpret_cast<uintptr_t>(*last) - reinterpret_cast<uintptr_t>(texts[0]) + text_size(*last);
    const auto count = static_cast<uint32_t>(last - texts + 1);
    if (span > room || copy_counting_zeros(block, texts[0], static_cast<uint32_t>(span)) != count) return NOT_WHOLE;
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
    const uint32_t path_size = text_size(path);
    const uint32_t reserved = 1 + 2 + path_size;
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
    Context loader;
    Context program;
};

constinit Running running[MAX_RUNNING] = {};
char* program_stacks[MAX_RUNNING] = {};  // each taken when a program first runs at its depth
int running_count = 0;
uint16_t entering_psp = 0;
void (*entering_start)(uint16_t psp) = nullptr;

void enter_program(void* argument) {
    context_started(static_cast<Running*>(argument)->loader);
    entering_start(entering_psp);
}

}  // namespace

void dos_program_path(char* out, size_t size, const char* host, size_t length) {
    out[0] = 'C';
    out[1] = ':';
    char* const path = out + 2;
    length = std::min(length, size - 3);
    if (length < 8) {
        for (size_t i = 0; i < length; ++i) path[i] = dos_path_character(host[i]);
    } else {
        // Eight at a time, then the last eight, some of them again.
        uint64_t word;
        for (size_t i = 0; i + 8 <= length; i += 8) {
            std::memcpy(&word, host + i, 8);
            word = dos_path_characters(word);
            std::memcpy(path + i, &word, 8);
        }
        std::memcpy(&word, host + length - 8, 8);
        word = dos_path_characters(word);
        std::memcpy(path + length - 8, &word, 8);
    }
    path[length] = '\0';
}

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
    char*& stack = program_stacks[running_count];
    if (stack == nullptr) stack = static_cast<char*>(host_pages(PROGRAM_STACK_SIZE, "no host memory for a program's stack"));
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
