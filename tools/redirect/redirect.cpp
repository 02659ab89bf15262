// REDIR.EXE OUTPUT PROGRAM [WORDS...]: runs PROGRAM with the words as its command tail and
// its handle 2 going to the file OUTPUT, then prints "exit N" with the program's exit code
// and ends with that code, so a batch file can test it with IF ERRORLEVEL. A program that
// stayed resident is reported as "exit N resident".
// COMMAND.COM redirects handle 1 only; this is how the tests see what goes to handle 2.
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

extern "C" uint32_t rig_exec(const char* path, const void* parameter_block);

namespace {

constexpr int16_t OUTPUT = 1;
constexpr int16_t ERROR_OUTPUT = 2;

// DOS's parameter block for 4B00h: words all, so it needs no packing.
struct ExecBlock {
    uint16_t environment;  // 0: a copy of ours
    rig::FarPtr tail;
    rig::FarPtr fcb1;
    rig::FarPtr fcb2;
};
static_assert(sizeof(ExecBlock) == 14, "the exec parameter block is 14 bytes");

char tail[128];
uint8_t empty_fcb[16];

uint16_t dos(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx, bool& failed) {
    rig::sys_regs.ax_in = ax;
    rig::sys_regs.bx_in = bx;
    rig::sys_regs.cx_in = cx;
    rig::sys_regs.dx_in = rig::platform::near_offset(dx);
    rig::sys_regs.ds_in = rig::platform::data_segment();
    rig::call_interrupt(0x21);
    failed = (rig::sys_regs.flags_out & rig::CARRY_FLAG) != 0;
    return rig::sys_regs.ax_out;
}

// The command tail: a length byte, a space before each word, a CR.
void build_tail(int16_t count, char** words) {
    uint8_t length = 0;
    for (int16_t w = 0; w < count; ++w) {
        tail[1 + length++] = ' ';
        for (const char* p = words[w]; *p != '\0' && length < 126; ++p) tail[1 + length++] = *p;
    }
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';
}

[[noreturn]] void fail(const char* why) {
    rig::dos_write_string(OUTPUT, why);
    rig::exit_process(255);
}

// "exit N", and how the program ended when it did not simply terminate (4Dh's AH).
void print_code(uint8_t code, uint8_t how) {
    char text[] = "exit 000";
    text[5] = static_cast<char>('0' + code / 100);
    text[6] = static_cast<char>('0' + code / 10 % 10);
    text[7] = static_cast<char>('0' + code % 10);
    rig::dos_write_string(OUTPUT, text);
    if (how == 1) rig::dos_write_string(OUTPUT, " break");
    if (how == 2) rig::dos_write_string(OUTPUT, " critical error");
    if (how == 3) rig::dos_write_string(OUTPUT, " resident");
    rig::dos_write_string(OUTPUT, "\r\n");
}

}  // namespace

int16_t rig::main(int16_t argc, char** argv) {
    if (argc < 3) fail("usage: REDIR OUTPUT PROGRAM [WORDS...]\r\n");
    bool failed = false;
    const uint16_t file = dos(0x3C00, 0, 0, argv[1], failed);
    if (failed) fail("cannot create the output file\r\n");
    dos(0x4600, file, static_cast<uint16_t>(ERROR_OUTPUT), nullptr, failed);
    if (failed) fail("cannot redirect handle 2\r\n");
    dos(0x3E00, file, 0, nullptr, failed);
    build_tail(static_cast<int16_t>(argc - 3), argv + 3);
    const uint16_t ds = platform::data_segment();
    const ExecBlock block{0, make_far(ds, platform::near_offset(tail)), make_far(ds, platform::near_offset(empty_fcb)),
                          make_far(ds, platform::near_offset(empty_fcb))};
    if ((rig_exec(argv[2], &block) >> 16) != 0) fail("cannot run the program\r\n");
    const uint16_t ended = dos(0x4D00, 0, 0, nullptr, failed);
    const uint8_t code = low_byte(ended);
    print_code(code, high_byte(ended));
    exit_process(code);
}
