#include "platform/emulated/dos/devices.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/emulated/dos/dos.h"
#include "platform/emulated/dos/console.h"
#include "platform/emulated/dos/host_errors.h"
#include "platform/emulated/linux/io.h"
#include "platform/emulated/pc/memory.h"

namespace rig::emulated::dos {

struct DeviceWindow {
    uint32_t position;  // the DOS position: bytes from the device's start
    uint32_t taken;     // bytes read from the host so far
    bool full;          // every byte of `bytes` holds one taken
    int8_t terminal;    // whether the device is a terminal: -1 until its first read asks
    ConsoleInput console;
    uint8_t* bytes;  // byte q of the device at q % DEVICE_WINDOW_BYTES
};

namespace {

uint8_t scratch[DEVICE_WINDOW_BYTES];
uint8_t typed[DEVICE_WINDOW_BYTES / 2];  // a terminal's bytes before their line ends are DOS's

// One for each open file that may be a device. Their bytes lie apart, so that opening
// devices touches one host page, and a page of bytes is only taken once a byte read from
// the device lands on it.
constinit DeviceWindow windows[HANDLE_COUNT] = {};
uint8_t window_bytes[HANDLE_COUNT][DEVICE_WINDOW_BYTES];

uint32_t held(const DeviceWindow& w) { return w.full ? DEVICE_WINDOW_BYTES : w.taken; }

uint32_t slot(uint32_t position) { return position % DEVICE_WINDOW_BYTES; }

void keep(DeviceWindow& w, const uint8_t* from, uint32_t count) {
    const uint32_t first = slot(w.taken);
    const uint32_t to_edge = DEVICE_WINDOW_BYTES - first;
    const uint32_t head = count < to_edge ? count : to_edge;
    std::memcpy(w.bytes + first, from, head);
    std::memcpy(w.bytes, from + head, count - head);
    if (w.taken + count < w.taken || w.taken + count >= DEVICE_WINDOW_BYTES) w.full = true;
    w.taken += count;
}

void give(const DeviceWindow& w, uint32_t position, FarPtr into, uint16_t count) {
    const uint32_t first = slot(position);
    const uint32_t to_edge = DEVICE_WINDOW_BYTES - first;
    const uint16_t head = static_cast<uint16_t>(count < to_edge ? count : to_edge);
    copy_in(into, w.bytes + first, head);
    copy_in(into.advanced(head), w.bytes, static_cast<uint32_t>(count - head));
}

bool is_terminal(const OpenFile& file, DeviceWindow& w) {
    if (w.terminal < 0) w.terminal = isatty(file.fd) ? 1 : 0;
    return w.terminal != 0;
}

// One host read of at most `count` bytes, kept and left in `scratch`; returns how many bytes
// that gives the device, or -1 with errno set. A terminal's line ends become CR LF, so it
// may give more than was read, or nothing (the LF of a CR LF pair whose CR came before):
// then it is read again, as nothing is not its end.
ssize_t pull(const OpenFile& file, DeviceWindow& w, uint32_t count) {
    if (!is_terminal(file, w)) {
        const ssize_t n = host_read(file.fd, scratch, count);
        if (n > 0) keep(w, scratch, static_cast<uint32_t>(n));
        return n;
    }
    uint32_t made = 0;
    while (made == 0) {
        const ssize_t n = host_read(file.fd, typed, count < sizeof typed ? count : sizeof typed);
        if (n <= 0) return n;
        made = console_bytes(w.console, typed, static_cast<uint32_t>(n), scratch);
    }
    keep(w, scratch, made);
    return static_cast<ssize_t>(made);
}

// One host read at the end of what was taken: kept, and handed to the caller up to `count`;
// what is over stays kept for the next read.
int32_t take(OpenFile& file, DeviceWindow& w, FarPtr into, uint16_t count, uint16_t& error) {
    const ssize_t n = pull(file, w, count);
    if (n < 0) {
        error = read_error_code(errno, file.fd);
        return -1;
    }
    const auto given = static_cast<uint16_t>(n < count ? n : count);
    copy_in(into, scratch, given);
    w.position += given;
    return given;
}

// Positions are 32-bit and wrap: one less than 2^31 ahead of what was taken counts as ahead.
bool ahead_or_at(const DeviceWindow& w) { return w.position - w.taken < 0x80000000u; }

// Reads and keeps the bytes between what was taken and a position sought beyond it; false
// at the device's end (nothing to read there) or on a failure.
bool reach(OpenFile& file, DeviceWindow& w, uint16_t& error, bool& at_end) {
    while (w.taken != w.position && ahead_or_at(w)) {
        const uint32_t gap = w.position - w.taken;
        const ssize_t n = pull(file, w, gap < sizeof scratch ? gap : sizeof scratch);
        if (n < 0) {
            error = read_error_code(errno, file.fd);
            return false;
        }
        if (n == 0) {
            at_end = true;
            return false;
        }
    }
    return true;
}

}  // namespace

DeviceWindow* fresh_window(uint16_t open_file) {
    DeviceWindow& w = windows[open_file];
    w.position = 0;
    w.taken = 0;
    w.full = false;  // what the bytes still hold is never read again
    w.terminal = -1;
    w.console = {};
    w.bytes = window_bytes[open_file];
    return &w;
}

int32_t device_read(OpenFile& file, FarPtr into, uint16_t count, uint16_t& error) {
    DeviceWindow* w = file.window;
    if (count == 0) return 0;
    bool at_end = false;
    if (!reach(file, *w, error, at_end)) return at_end ? 0 : -1;
    if (w->position == w->taken) return take(file, *w, into, count, error);
    const uint32_t behind = w->taken - w->position;
    if (behind > held(*w)) {
        error = READ_FAULT;  // sought back past the bytes still kept
        return -1;
    }
    const auto served = static_cast<uint16_t>(count < behind ? count : behind);
    give(*w, w->position, into, served);
    w->position += served;
    // More only if the device has it now: a read of kept bytes never waits.
    if (served == count || !host_ready(file.fd)) return served;
    uint16_t ignored = 0;
    const int32_t more = take(file, *w, into.advanced(served), static_cast<uint16_t>(count - served), ignored);
    return more > 0 ? served + more : served;
}

uint32_t device_seek(OpenFile& file, uint8_t mode, uint32_t offset) {
    DeviceWindow* w = file.window;
    const uint32_t base = mode == 0 ? 0 : mode == 1 ? w->position : w->taken;
    w->position = base + offset;
    return w->position;
}

}  // namespace rig::emulated::dos
