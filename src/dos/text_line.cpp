#include "dos/text_line.h"

#include "dos/error_number.h"
#include "dos/handles.h"

namespace rig {

namespace {

constexpr char CTRL_Z = 0x1A;
constexpr char CR = 0x0D;
constexpr char FF = 0x0C;
constexpr char LF = 0x0A;

constexpr bool ends_something(char c) { return c == CR || c == FF || c == CTRL_Z; }

// The first byte in [from, to) that ends a line or the text, else `to`.
uint16_t find_end(const char* bytes, uint16_t from, uint16_t to) {
    while (from != to && !ends_something(bytes[from])) ++from;
    return from;
}

// Reads up to `size` bytes. A short read is not the end of a line: a pipe hands its bytes
// over in the pieces its writer wrote, so reading goes on until a byte that ends something
// has come, the buffer is full, or the handle has nothing more (its end or a failure). `end`
// is the index of that byte, or the count when none came. -1 when the first read failed.
int16_t fill(int16_t handle, char* buffer, uint16_t size, uint16_t& end) {
    int16_t got = dos_read(handle, buffer, size);
    if (got <= 0) return got;
    auto n = static_cast<uint16_t>(got);
    end = find_end(buffer, 0, n);
    while (end == n && n < size) {
        got = dos_read(handle, buffer + n, static_cast<uint16_t>(size - n));
        if (got <= 0) break;
        const auto more = static_cast<uint16_t>(n + got);
        end = find_end(buffer, n, more);
        n = more;
    }
    return static_cast<int16_t>(n);
}

void seek_to(int16_t handle, int32_t start, uint16_t past) {
    const uint32_t position = static_cast<uint32_t>(start) + past;
    dos_seek(handle, static_cast<int32_t>(position), SEEK_FROM_START);
}

// Whether the CR at `at` is the first byte of a CR LF pair. When it was the last byte read,
// the byte that follows it in the file is read too (into the buffer's last byte, where the
// NUL goes anyway); a failure of that read is the next call's to report.
bool pair_follows(int16_t handle, char* buffer, uint16_t at, uint16_t count) {
    if (at + 1 < count) return buffer[at + 1] == LF;
    const int16_t kept = error_number;
    const bool lf = dos_read(handle, buffer + at + 1, 1) == 1 && buffer[at + 1] == LF;
    error_number = kept;
    return lf;
}

}  // namespace

char* read_text_line(int16_t handle, char* buffer, int16_t size) {
    const int32_t start = dos_seek(handle, 0, SEEK_FROM_CURRENT);
    uint16_t end = 0;
    const int16_t got = fill(handle, buffer, size > 0 ? static_cast<uint16_t>(size) : 0, end);
    if (got < 0) return nullptr;
    const auto n = static_cast<uint16_t>(got);
    if (n == 0 || (end < n && buffer[end] == CTRL_Z)) {
        if (n != 0) {
            buffer[end] = '\0';
            seek_to(handle, start, end);
        }
        error_number = 0;
        return nullptr;
    }
    if (end == n) {
        buffer[n] = '\0';
        error_number = NO_LINE_END;
        return nullptr;
    }
    uint16_t past = static_cast<uint16_t>(end + 1);
    if (buffer[end] == CR) {
        if (pair_follows(handle, buffer, end, n)) ++past;
        buffer[end] = LF;
    }
    buffer[end + 1] = '\0';
    seek_to(handle, start, past);
    return buffer;
}

}  // namespace rig
