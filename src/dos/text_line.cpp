#include "rig/dos/text_line.h"

#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/platform/platform.h"

namespace rig {

namespace {

constexpr char CTRL_Z = 0x1A;
constexpr char CR = 0x0D;
constexpr char FF = 0x0C;
constexpr char LF = 0x0A;

// The first byte in [from, to) that ends a line or the text, else `to`.
uint16_t find_end(const char* bytes, uint16_t from, uint16_t to) {
    const auto count = static_cast<uint16_t>(to - from);
    return static_cast<uint16_t>(from + platform::find_first_of(bytes + from, count, CR, FF, CTRL_Z));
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

// Moves the position back over the bytes read but not used: the handle's position is the
// only cursor, and one relative move puts it just past what the call consumed.
void give_back(int16_t handle, uint16_t count) {
    if (count != 0) dos_seek(handle, -static_cast<int32_t>(count), SEEK_FROM_CURRENT);
}

// Whether the CR at `at` is the first byte of a CR LF pair. When it was the last byte read,
// the byte that follows it in the file is read too (into the buffer's last byte, where the
// NUL goes anyway), and `count` counts it; a failure of that read is the next call's to
// report.
bool pair_follows(int16_t handle, char* buffer, uint16_t at, uint16_t& count) {
    if (at + 1 < count) return buffer[at + 1] == LF;
    const int16_t kept = error_number;
    const bool got = dos_read(handle, buffer + at + 1, 1) == 1;
    error_number = kept;
    if (got) ++count;
    return got && buffer[at + 1] == LF;
}

}  // namespace

char* read_text_line(int16_t handle, char* buffer, int16_t size) {
    uint16_t end = 0;
    const int16_t got = fill(handle, buffer, size > 0 ? static_cast<uint16_t>(size) : 0, end);
    if (got < 0) return nullptr;
    auto n = static_cast<uint16_t>(got);
    if (n == 0 || (end < n && buffer[end] == CTRL_Z)) {
        if (n != 0) {
            buffer[end] = '\0';
            give_back(handle, static_cast<uint16_t>(n - end));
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
    give_back(handle, static_cast<uint16_t>(n - past));
    return buffer;
}

}  // namespace rig
