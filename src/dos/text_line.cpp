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

constexpr uint32_t ONES = 0x01010101u;
constexpr uint32_t HIGHS = 0x80808080u;

constexpr bool has_zero_byte(uint32_t word) { return ((word - ONES) & ~word & HIGHS) != 0; }

// Whether one of four bytes is below 1Bh: text seldom is, so most words of a line are
// passed over by this test alone.
constexpr bool has_control_byte(uint32_t word) { return ((word - 0x1B * ONES) & ~word & HIGHS) != 0; }

// Whether one of four bytes is CR, FF or Ctrl-Z (CR and FF differ in bit 0 alone).
constexpr bool may_end(uint32_t word) {
    return has_zero_byte((word & 0xFEFEFEFEu) ^ 0x0C0C0C0Cu) || has_zero_byte(word ^ 0x1A1A1A1Au);
}

// The first byte in [from, to) that ends a line or the text, else `to`; four bytes at a
// time, then byte by byte in the word that holds it and in the last few bytes.
uint16_t find_end(const char* bytes, uint16_t from, uint16_t to) {
    while (to - from >= 4) {
        uint32_t word;
        __builtin_memcpy(&word, bytes + from, 4);
        if (has_control_byte(word) && may_end(word)) break;
        from = static_cast<uint16_t>(from + 4);
    }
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
