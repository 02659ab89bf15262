#include "rig/platform/emulated/dos/devices.h"

#include <cerrno>
#include <cstring>

#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/dos/console.h"
#include "rig/platform/emulated/dos/os_errors.h"
#include "rig/platform/emulated/os/mappings.h"
#include "rig/platform/emulated/os/io.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::emulated::dos {

struct DeviceInput {
    uint32_t position;  // the DOS position: bytes from the device's start
    uint32_t taken;     // bytes read from the host so far
    bool full;          // every byte of `bytes` holds one taken
    int8_t terminal;    // whether the device is a terminal: -1 until its first read asks
    ConsoleInput console;
    uint8_t* bytes;  // byte q of the device at q % DEVICE_KEPT_BYTES
};

namespace {

// What a read from a device passes through, taken at the first read from any device.
struct ReadRoom {
    uint8_t scratch[DEVICE_KEPT_BYTES];
    uint8_t typed[DEVICE_KEPT_BYTES / 2];  // a terminal's bytes before their line ends are DOS's
};
ReadRoom* read_room = nullptr;

ReadRoom& room() {
    if (read_room == nullptr) read_room = static_cast<ReadRoom*>(os::host_pages(sizeof(ReadRoom), "no host memory for reading a device"));
    return *read_room;
}

// One for each open file that may be a device. Their bytes lie apart, so that opening
// devices touches one host page, and a page of bytes is only taken once a byte read from
// the device lands on it.
constinit DeviceInput inputs[HANDLE_COUNT] = {};
uint8_t* kept_bytes[HANDLE_COUNT] = {};  // each taken when a byte is first read from a device there

uint32_t kept(const DeviceInput& d) { return d.full ? DEVICE_KEPT_BYTES : d.taken; }

uint32_t slot(uint32_t position) { return position % DEVICE_KEPT_BYTES; }

void keep(DeviceInput& d, const uint8_t* from, uint32_t count) {
    if (d.bytes == nullptr) {
        uint8_t*& bytes = kept_bytes[&d - inputs];
        bytes = static_cast<uint8_t*>(os::host_pages(DEVICE_KEPT_BYTES, "no host memory for a device's bytes"));
        d.bytes = bytes;
    }
    const uint32_t first = slot(d.taken);
    const uint32_t to_edge = DEVICE_KEPT_BYTES - first;
    const uint32_t head = count < to_edge ? count : to_edge;
    std::memcpy(d.bytes + first, from, head);
    std::memcpy(d.bytes, from + head, count - head);
    if (d.taken + count < d.taken || d.taken + count >= DEVICE_KEPT_BYTES) d.full = true;
    d.taken += count;
}

void give(const DeviceInput& d, uint32_t position, FarPtr into, uint16_t count) {
    const uint32_t first = slot(position);
    const uint32_t to_edge = DEVICE_KEPT_BYTES - first;
    const uint16_t head = static_cast<uint16_t>(count < to_edge ? count : to_edge);
    copy_in(into, d.bytes + first, head);
    copy_in(into.advanced(head), d.bytes, static_cast<uint32_t>(count - head));
}

bool terminal_behind(const OpenFile& file, DeviceInput& d) {
    if (d.terminal < 0) d.terminal = os::is_terminal(file.fd) ? 1 : 0;
    return d.terminal != 0;
}

// One host read of at most `count` bytes, kept and left in `scratch`; returns how many bytes
// that gives the device, or -1 with errno set. A terminal's line ends become CR LF, so it
// may give more than was read, or nothing (the LF of a CR LF pair whose CR came before):
// then it is read again, as nothing is not its end.
ssize_t pull(const OpenFile& file, DeviceInput& d, uint32_t count) {
    uint8_t* const scratch = room().scratch;
    uint8_t* const typed = room().typed;
    if (!terminal_behind(file, d)) {
        const ssize_t n = os::host_read(file.fd, scratch, count);
        if (n > 0) keep(d, scratch, static_cast<uint32_t>(n));
        return n;
    }
    uint32_t made = 0;
    while (made == 0) {
        const ssize_t n = os::host_read(file.fd, typed, count < sizeof(ReadRoom::typed) ? count : sizeof(ReadRoom::typed));
        if (n <= 0) return n;
        made = console_bytes(d.console, typed, static_cast<uint32_t>(n), scratch);
    }
    keep(d, scratch, made);
    return static_cast<ssize_t>(made);
}

// One host read at the end of what was taken: kept, and handed to the caller up to `count`;
// what is over stays kept for the next read.
int32_t take(OpenFile& file, DeviceInput& d, FarPtr into, uint16_t count, uint16_t& error) {
    const ssize_t n = pull(file, d, count);
    if (n < 0) {
        error = read_error_code(errno, file.fd);
        return -1;
    }
    const auto given = static_cast<uint16_t>(n < count ? n : count);
    copy_in(into, room().scratch, given);
    d.position += given;
    return given;
}

// Positions are 32-bit and wrap: one less than 2^31 ahead of what was taken counts as ahead.
bool ahead_or_at(const DeviceInput& d) { return d.position - d.taken < 0x80000000u; }

// Reads and keeps the bytes between what was taken and a position sought beyond it; false
// at the device's end (nothing to read there) or on a failure.
bool reach(OpenFile& file, DeviceInput& d, uint16_t& error, bool& at_end) {
    while (d.taken != d.position && ahead_or_at(d)) {
        const uint32_t gap = d.position - d.taken;
        const ssize_t n = pull(file, d, gap < DEVICE_KEPT_BYTES ? gap : DEVICE_KEPT_BYTES);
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

DeviceInput* fresh_input(uint16_t open_file) {
    DeviceInput& d = inputs[open_file];
    d.position = 0;
    d.taken = 0;
    d.full = false;  // what the bytes still hold is never read again
    d.terminal = -1;
    d.console = {};
    d.bytes = kept_bytes[open_file];  // null until a byte is read from the device
    return &d;
}

int32_t device_read(OpenFile& file, FarPtr into, uint16_t count, uint16_t& error) {
    DeviceInput* d = file.input;
    if (count == 0) return 0;
    bool at_end = false;
    if (!reach(file, *d, error, at_end)) return at_end ? 0 : -1;
    if (d->position == d->taken) return take(file, *d, into, count, error);
    const uint32_t behind = d->taken - d->position;
    if (behind > kept(*d)) {
        error = READ_FAULT;  // sought back past the bytes still kept
        return -1;
    }
    const auto served = static_cast<uint16_t>(count < behind ? count : behind);
    give(*d, d->position, into, served);
    d->position += served;
    // More only if the device has it now: a read of kept bytes never waits.
    if (served == count || !os::host_ready(file.fd)) return served;
    uint16_t ignored = 0;
    const int32_t more = take(file, *d, into.advanced(served), static_cast<uint16_t>(count - served), ignored);
    return more > 0 ? served + more : served;
}

uint32_t device_seek(OpenFile& file, uint8_t mode, uint32_t offset) {
    DeviceInput* d = file.input;
    const uint32_t base = mode == 0 ? 0 : mode == 1 ? d->position : d->taken;
    d->position = base + offset;
    return d->position;
}

}  // namespace rig::emulated::dos
