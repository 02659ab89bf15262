// The register block, the DOS error translation and the handle services.
#include "cases/case.h"
#include "cases/test_routines.h"
#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"

namespace rig::test {

namespace {

// ---- The DOS error table --------------------------------------------------------------

struct ErrorCase {
    const char* name;
    uint16_t dos_code;
    // -1 stands for a code without a translation of its own, inside the table (7, 14, 36) as well
    // as past it (81).
    int16_t error;
};

// Every code DOS can give (0-80), then codes past the table.
constexpr ErrorCase error_cases[] = {
    {"0: no error", 0, 0},
    {"1: invalid function", 1, 22},
    {"2: file not found", 2, 2},
    {"3: path not found", 3, 2},
    {"4: too many open files", 4, 23},
    {"5: access denied", 5, 13},
    {"6: invalid handle", 6, 9},
    {"7: memory control blocks destroyed", 7, -1},
    {"8: insufficient memory", 8, 12},
    {"9: invalid memory block address", 9, 22},
    {"10: invalid environment", 10, 22},
    {"11: invalid format", 11, 22},
    {"12: invalid access mode", 12, 22},
    {"13: invalid data", 13, 22},
    {"14: reserved", 14, -1},
    {"15: invalid drive", 15, 19},
    {"16: attempt to remove the current directory", 16, 16},
    {"17: not the same device", 17, 16},
    {"18: no more files", 18, 24},
    {"19: disk write-protected", 19, 30},
    {"20: unit not recognised", 20, 19},
    {"21: drive not ready", 21, 6},
    {"22: command not recognised", 22, 6},
    {"23: data error (CRC)", 23, 5},
    {"24: bad request structure length", 24, 5},
    {"25: seek error", 25, 5},
    {"26: media type not recognised", 26, 5},
    {"27: sector not found", 27, 5},
    {"28: printer out of paper", 28, 5},
    {"29: write fault", 29, 5},
    {"30: read fault", 30, 5},
    {"31: general failure", 31, 5},
    {"32: sharing violation", 32, 13},
    {"33: lock violation", 33, 13},
    {"34: invalid disk change", 34, 5},
    {"35: FCB unavailable", 35, 5},
    {"36: untranslated", 36, -1},
    {"37: untranslated", 37, -1},
    {"38: untranslated", 38, -1},
    {"39: untranslated", 39, -1},
    {"40: untranslated", 40, -1},
    {"41: untranslated", 41, -1},
    {"42: untranslated", 42, -1},
    {"43: untranslated", 43, -1},
    {"44: untranslated", 44, -1},
    {"45: untranslated", 45, -1},
    {"46: untranslated", 46, -1},
    {"47: untranslated", 47, -1},
    {"48: untranslated", 48, -1},
    {"49: untranslated", 49, -1},
    {"50: untranslated", 50, -1},
    {"51: untranslated", 51, -1},
    {"52: untranslated", 52, -1},
    {"53: untranslated", 53, -1},
    {"54: untranslated", 54, -1},
    {"55: untranslated", 55, -1},
    {"56: untranslated", 56, -1},
    {"57: untranslated", 57, -1},
    {"58: untranslated", 58, -1},
    {"59: untranslated", 59, -1},
    {"60: untranslated", 60, -1},
    {"61: untranslated", 61, -1},
    {"62: untranslated", 62, -1},
    {"63: untranslated", 63, -1},
    {"64: untranslated", 64, -1},
    {"65: untranslated", 65, -1},
    {"66: untranslated", 66, -1},
    {"67: untranslated", 67, -1},
    {"68: untranslated", 68, -1},
    {"69: untranslated", 69, -1},
    {"70: untranslated", 70, -1},
    {"71: untranslated", 71, -1},
    {"72: untranslated", 72, -1},
    {"73: untranslated", 73, -1},
    {"74: untranslated", 74, -1},
    {"75: untranslated", 75, -1},
    {"76: untranslated", 76, -1},
    {"77: untranslated", 77, -1},
    {"78: untranslated", 78, -1},
    {"79: untranslated", 79, -1},
    {"80: file exists", 80, 17},
    {"81: past the table", 81, -1},
    {"FFFFh: the largest code", 0xFFFF, -1},
};

// Checks the result twice, as returned and as stored, since callers may use either: code 5 must
// give 13 in both places.
void run_error_case(const ErrorCase& c, Check& check) {
    // No row expects 99, so a call that returned the right number without storing it would still
    // fail.
    error_number = 99;
    check.equal(map_dos_error(c.dos_code), c.error, "returned error number");
    check.equal(error_number, c.error, "stored error number");
}

// ---- The register block and the handle services ---------------------------------------

constexpr int16_t NO_SUCH_HANDLE = 0x63;

// 121h raises 21h: the version comes back as interrupt 21h itself gives it, whichever DOS.
void raise_uses_low_byte(Check& check) {
    // Function 30h, get version, answers with the major version in AL. This one input serves both
    // raises below, which relies on a raise leaving ax_in as it was.
    sys_regs.ax_in = 0x3000;
    call_interrupt(0x21);
    const uint16_t version = sys_regs.ax_out;
    check.truth(low_byte(version) >= 2, "interrupt 21h gives a DOS major version");
    // 121h cut to 8 bits is 21h, so this must reach the same DOS function as the raise above.
    call_interrupt(0x121);
    check.equal(sys_regs.ax_out, version, "the DOS version from interrupt 21h");
}

// Gives the general registers a different value apiece, so that an input overwritten by an output
// or by its neighbour shows up in the comparison with the copy.
void inputs_survive_a_raise(Check& check) {
    sys_regs = {};
    sys_regs.ax_in = 0x3000;
    sys_regs.bx_in = 0x1111;
    sys_regs.cx_in = 0x2222;
    sys_regs.dx_in = 0x3333;
    sys_regs.si_in = 0x4444;
    sys_regs.di_in = 0x5555;
    // The segment inputs get the real data segment instead of a made-up pattern, because these
    // values are loaded for a real interrupt.
    sys_regs.ds_in = platform::data_segment();
    sys_regs.es_in = platform::data_segment();
    const RegisterBlock before = sys_regs;
    call_interrupt(0x21);
    // The second raise starts from whatever the first left in the block, so a change that only
    // builds up over repeated calls would show too.
    call_interrupt(0x21);
    check.equal(sys_regs.ax_in, before.ax_in, "ax_in");
    check.equal(sys_regs.bx_in, before.bx_in, "bx_in");
    check.equal(sys_regs.cx_in, before.cx_in, "cx_in");
    check.equal(sys_regs.dx_in, before.dx_in, "dx_in");
    check.equal(sys_regs.si_in, before.si_in, "si_in");
    check.equal(sys_regs.di_in, before.di_in, "di_in");
    check.equal(sys_regs.ds_in, before.ds_in, "ds_in");
    check.equal(sys_regs.es_in, before.es_in, "es_in");
    // Function 30h returns nothing in SI or DS, so their outputs must equal the inputs. This shows
    // that the inputs really reached the interrupt.
    check.equal(sys_regs.si_out, 0x4444, "si handed through");
    check.equal(sys_regs.ds_out, platform::data_segment(), "ds handed through");
}

// Interrupt 62h through a handler of ours: it sees the block's other inputs unchanged.
void service_62h_hands_the_block_over(Check& check) {
    // Function 35h returns the current vector 62h in ES:BX. Both halves are saved at once, since
    // the next raise writes the outputs again.
    sys_regs.ax_in = 0x3562;
    call_interrupt(0x21);
    const uint16_t old_offset = sys_regs.bx_out;
    const uint16_t old_segment = sys_regs.es_out;
    const FarPtr echo = echo_bx_routine();
    // Function 25h takes the new handler in DS:DX, so ds_in holds the routine's segment for this
    // one call and has to be put back afterwards.
    sys_regs.ax_in = 0x2562;
    sys_regs.dx_in = echo.offset;
    sys_regs.ds_in = echo.segment;
    call_interrupt(0x21);

    sys_regs.ds_in = platform::data_segment();
    sys_regs.ax_in = 0x0011;
    // The handler answers with BX in AX, so getting BEEFh back proves both that it ran and that it
    // saw this input.
    sys_regs.bx_in = 0xBEEF;
    check.equal(call_service_62h(), 0xBEEF, "AX from the handler");
    // The service number replaces only the high byte of the caller's AX: 0011h becomes 6211h, and
    // the block keeps the changed value.
    check.equal(sys_regs.ax_in, 0x6211, "AH = 62h, AL kept");

    // Puts the old vector back, so that later interrupts 62h no longer land in the test routine.
    sys_regs.ax_in = 0x2562;
    sys_regs.dx_in = old_offset;
    sys_regs.ds_in = old_segment;
    call_interrupt(0x21);
    // The block is shared by the scenarios, so the old handler's segment must not stay behind in
    // ds_in for the next raise.
    sys_regs.ds_in = platform::data_segment();
}

// For DOS a write of 0 bytes is a real request that sets the file's length to the current
// position, so the count has to reach it. CX is read from the block after the call to see what was
// asked.
void zero_counts_go_to_dos(Check& check) {
    const int16_t file = create_scratch_file("RIGZERO.TMP");
    check.truth(file > 0, "scratch file created");
    platform::NearBuffer<4> buffer;
    check.equal(dos_write(file, buffer.data(), 0), 0, "write of 0 bytes");
    check.equal(sys_regs.cx_in, 0, "CX for the write");
    check.equal(dos_read(file, buffer.data(), 0), 0, "read of 0 bytes");
    check.equal(sys_regs.cx_in, 0, "CX for the read");
    check.equal(dos_write_string(file, platform::near_text<"">()), 0, "empty text");
    // Seeking to the end returns the file's size, so 0 here shows that neither write added a byte,
    // not even the empty text's NUL.
    check.equal(dos_seek(file, 0, SEEK_FROM_END), 0, "file still empty");
    close_handle(file);
}

// The positions build on one another: ten bytes written leave 10, then 3 from the start, 3 + 2 = 5
// from there, and 10 - 4 = 6 from the end. Changing one step shifts the relative ones after it.
void seek_reports_positions(Check& check) {
    const int16_t file = create_scratch_file("RIGSEEK.TMP");
    check.equal(dos_write_string(file, platform::near_text<"0123456789">()), 10, "ten bytes written");
    check.equal(dos_seek(file, 0, SEEK_FROM_CURRENT), 10, "current position");
    check.equal(dos_seek(file, 0, SEEK_FROM_CURRENT), 10, "asking does not move");
    check.equal(dos_seek(file, 3, SEEK_FROM_START), 3, "from the start");
    check.equal(dos_seek(file, 2, SEEK_FROM_CURRENT), 5, "from the current position");
    check.equal(dos_seek(file, -4, SEEK_FROM_END), 6, "back from the end");
    // DOS lets the position lie beyond the end of the ten-byte file. The value needs both result
    // words, 0001h high and 2345h low, so a lost high word would show as 2345h.
    check.equal(dos_seek(file, 0x12345, SEEK_FROM_START), 0x12345, "past 64 KiB, both words");
    platform::NearBuffer<4> buffer;
    // The position is still far past the end, so it is moved back to 6, where exactly the four
    // bytes 6789 remain.
    dos_seek(file, 6, SEEK_FROM_START);
    check.equal(dos_read(file, buffer.data(), 4), 4, "read after a seek");
    check.bytes(buffer.data(), "6789", 4, "bytes read after a seek");
    close_handle(file);
}

void failures_are_translated(Check& check) {
    // Cleared before each of the three calls, so the 9 found afterwards comes from that call and
    // is not left over from the one before.
    error_number = 0;
    check.equal(dos_seek(NO_SUCH_HANDLE, 0, SEEK_FROM_CURRENT), -1, "seek on a bad handle");
    // The untranslated DOS code stays in the block until the next raise; 6 is the code that the
    // error table turns into 9.
    check.equal(sys_regs.ax_out, 6, "DOS code: invalid handle");
    check.equal(error_number, 9, "bad file number");
    platform::NearBuffer<4> buffer;
    error_number = 0;
    check.equal(dos_read(NO_SUCH_HANDLE, buffer.data(), 4), -1, "read on a bad handle");
    check.equal(get_error_number(), 9, "read: bad file number");
    error_number = 0;
    check.equal(dos_write(NO_SUCH_HANDLE, buffer.data(), 4), -1, "write on a bad handle");
    check.equal(get_error_number(), 9, "write: bad file number");
}

void success_keeps_the_last_failure(Check& check) {
    // The file is created before the failing seek, so whatever creation does to the error number
    // is overwritten by the seek's 9.
    const int16_t file = create_scratch_file("RIGKEEP.TMP");
    // The result is dropped on purpose: only the error number it leaves behind matters here.
    dos_seek(NO_SUCH_HANDLE, 0, SEEK_FROM_CURRENT);
    check.equal(dos_write_string(file, platform::near_text<"abc">()), 3, "a later write works");
    check.equal(dos_seek(file, 0, SEEK_FROM_START), 0, "a later seek works");
    // Neither the write nor the seek may have reset the number to 0, so a caller has to look at
    // the return value to know whether a call failed.
    check.equal(get_error_number(), 9, "the failure is still told");
    close_handle(file);
}

// Whether DOS has a lock service is DOS's affair: DOSBox 0.74 has none (5Ch is an invalid
// function), DOSBox-X and a DOS with file sharing loaded lock the region. Either answer the
// library passes on: 0 for a lock, -1 and EINVAL for an invalid function.
void holds_to_the_lock_answer(Check& check, int16_t result, bool& service, const char* what) {
    // DOS reports failure with the carry flag. The flags belong to the latest raise, so this must
    // be called directly after the lock or unlock, before anything else raises an interrupt.
    service = (sys_regs.flags_out & CARRY_FLAG) == 0;
    if (service) {
        check.equal(result, 0, what);
        return;
    }
    check.equal(sys_regs.ax_out, 1, "DOS's code for a refused lock: invalid function, not a lock violation");
    check.equal(result, -1, what);
    // This holds only if the caller cleared error_number first; otherwise an earlier 22 could pass
    // for this one.
    check.equal(error_number, 22, "invalid function: invalid argument");
}

void lock_covers_the_region_from_the_position(Check& check) {
    const int16_t file = create_scratch_file("RIGLOCK.TMP");
    // dos_lock is given a length but no start: it takes the region from the file's position, so
    // the seek decides what is locked.
    check.equal(dos_seek(file, 1000, SEEK_FROM_START), 1000, "positioned at 1000");
    error_number = 0;
    const int16_t locked = dos_lock(file, 10);
    // The inputs are checked before the answer, because they must be right whether or not DOS has
    // the service. Start and length are 32-bit values split over CX:DX and SI:DI, so 1000 and 10
    // leave both high words 0.
    check.equal(sys_regs.ax_in, 0x5C00, "AX = 5C00h");
    check.equal(sys_regs.bx_in, file, "BX = the handle");
    check.equal(sys_regs.cx_in, 0, "CX = start, high word");
    check.equal(sys_regs.dx_in, 1000, "DX = start, low word");
    check.equal(sys_regs.si_in, 0, "SI = length, high word");
    check.equal(sys_regs.di_in, 10, "DI = length, low word");
    bool lock_service = false;
    holds_to_the_lock_answer(check, locked, lock_service, "lock");
    error_number = 0;
    // Nothing has moved the position since the lock, so the same length names the same region
    // again.
    const int16_t unlocked = dos_unlock(file, 10);
    check.equal(sys_regs.ax_in, 0x5C01, "AX = 5C01h");
    bool unlock_service = false;
    holds_to_the_lock_answer(check, unlocked, unlock_service, "unlock");
    // A lock granted with its unlock refused, or the reverse, would mean the two requests did not
    // reach the same service.
    check.truth(lock_service == unlock_service, "DOS answers lock and unlock alike");
    close_handle(file);
}

// The two entry points read different results of the same stored routine: test_far_routine turns
// the zero flag into 0 (set) or 1 (clear), while call_far_routine returns AX.
void far_routine_by_zero_flag(Check& check) {
    sys_regs.far_routine = zero_flag_routine(true);
    check.equal(test_far_routine(), 0, "zero flag set");
    check.equal(call_far_routine(), 0x1234, "AX of the routine");
    // The other routine differs in its AX as well as its flag, so an answer kept from the first
    // one cannot pass.
    sys_regs.far_routine = zero_flag_routine(false);
    check.equal(test_far_routine(), 1, "zero flag clear");
    check.equal(call_far_routine(), 0x5678, "AX of the other routine");
    // A pointer of 0:0 means that no routine is stored, and both calls then answer 0 without
    // jumping. For test_far_routine that is the same answer as a set zero flag. It also leaves no
    // test routine behind in the block.
    sys_regs.far_routine = make_far(0, 0);
    check.equal(call_far_routine(), 0, "no routine stored: nothing called");
    check.equal(test_far_routine(), 0, "no routine stored: no");
}

constexpr Scenario register_scenarios[] = {
    {"only the low 8 bits of the number count", raise_uses_low_byte},
    {"a raise never changes the inputs", inputs_survive_a_raise},
    {"interrupt 62h gets the block as left", service_62h_hands_the_block_over},
    {"counts of 0 are handed to DOS", zero_counts_go_to_dos},
    {"seek reports 32-bit positions", seek_reports_positions},
    {"failures become error numbers", failures_are_translated},
    {"a success keeps the last failure", success_keeps_the_last_failure},
    {"lock and unlock the region from the position", lock_covers_the_region_from_the_position},
    {"far routines answer by the zero flag", far_routine_by_zero_flag},
};

}  // namespace

// A const object at namespace scope is private to its source file by default; extern lets other
// files refer to the suite by name.
extern const Suite error_table_suite = table_suite<error_cases, run_error_case>("DOS error table");
extern const Suite register_suite = scenario_suite<register_scenarios>("register block");

}  // namespace rig::test
