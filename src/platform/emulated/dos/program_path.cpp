// The program's path in the environment block, from the path it is run by.
#include "rig/platform/emulated/dos/program_path.h"

#include <climits>
#include <cstring>

#include "rig/platform/emulated/os/process.h"

namespace rig::emulated {

namespace {

bool separates(char c) { return c == '/' || c == '\\'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One character of a host path as DOS shows it: upper case, a backslash for '/'.
char dos_path_character(char c) {
    if (c == '/') return '\\';
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

// The part of the `length` bytes at `path` that `room` bytes show, and whether a separator
// goes before it: all of them (after one, for a path from the root) when they fit; else
// those from the first separator past the bytes that do not fit; else, the base name alone
// being longer than the room, the name from its start, after a separator.
struct Shown {
    size_t from;
    bool separator_added;
};

Shown shown_part(const char* path, size_t length, size_t room, bool from_root) {
    if (length + (from_root ? 1 : 0) <= room) return {0, from_root};
    for (size_t at = length - room; at < length; ++at) {
        if (separates(path[at])) return {at, false};
    }
    size_t name = length;
    while (name > 0 && !separates(path[name - 1])) --name;
    return {name, true};
}

}  // namespace

void dos_program_path(char* out, size_t size, const char* path, size_t length) {
    const bool dos = length >= 2 && path[1] == ':' && is_letter(path[0]);
    out[0] = dos ? path[0] : 'C';
    out[1] = ':';
    const char* const rest = dos ? path + 2 : path;
    const size_t rest_length = dos ? length - 2 : length;
    const bool from_root = !dos && rest_length != 0 && !separates(rest[0]);
    size_t room = size - 3;  // after the drive, before the NUL
    const Shown shown = shown_part(rest, rest_length, room, from_root);
    char* to = out + 2;
    if (shown.separator_added) {
        *to++ = '\\';
        --room;
    }
    const size_t count = rest_length - shown.from < room ? rest_length - shown.from : room;
    const char* const from = rest + shown.from;
    if (dos) {
        std::memcpy(to, from, count);
    } else {
        for (size_t i = 0; i < count; ++i) to[i] = dos_path_character(from[i]);
    }
    to[count] = '\0';
}

void host_program_path(char* out, size_t size) {
    char host[PATH_MAX];
    // A path the host does not tell whole may have been cut, its name lost: none is shown then.
    const size_t length = os::own_program_path(host, sizeof host);
    dos_program_path(out, size, host, length);
}

}  // namespace rig::emulated
