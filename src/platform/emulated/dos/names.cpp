#include "rig/platform/emulated/dos/names.h"

#include <cstring>

#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::emulated::dos {

namespace {

// Each name takes at least one character and a separator, so half the path limit bounds the depth.
constexpr size_t MAX_DEPTH = DOS_PATH_LIMIT / 2;

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// Wildcards and control characters name no file on DOS.
bool forbidden(char c) { return c == '*' || c == '?' || static_cast<unsigned char>(c) < 0x20; }

// A name as DOS keeps it: eight characters, a dot and three, the rest cut off. False for a
// name DOS refuses: one that begins with a dot or holds a second one.
bool dos_name(const char* begin, size_t n, char (&out)[13], size_t& length) {
    // The result has no terminator; `length` is at most 12. A trailing dot is dropped, so
    // "readme." becomes "readme".
    const char* dot = nullptr;
    for (const char* c = begin; c != begin + n; ++c) {
        if (*c != '.') continue;
        if (c == begin || dot != nullptr) return false;
        dot = c;
    }
    const size_t base = (dot != nullptr ? static_cast<size_t>(dot - begin) : n);
    length = base < 8 ? base : 8;
    std::memcpy(out, begin, length);
    const size_t extension = dot != nullptr ? n - base - 1 : 0;
    if (extension != 0) {
        out[length++] = '.';
        const size_t kept = extension < 3 ? extension : 3;
        std::memcpy(out + length, dot + 1, kept);
        length += kept;
    }
    return true;
}

}  // namespace

bool read_dos_path(FarPtr at, char (&out)[DOS_PATH_LIMIT]) {
    for (uint16_t i = 0; i < DOS_PATH_LIMIT; ++i) {
        out[i] = static_cast<char>(read8(at.advanced(i).linear()));
        if (out[i] == '\0') return true;
    }
    // No terminator within the limit: `out` is full but is not a string, so it must not be used.
    return false;
}

// "." stays, ".." climbs and may not climb above the root. A drive with no separator after
// it starts from its current folder, the root, as "C:" alone names it.
uint16_t host_path_of(const char* p, HostPath& host) {
    if (p[0] != '\0' && p[1] == ':') {
        if (upper(p[0]) != 'C') return PATH_NOT_FOUND;
        p += 2;
    } else if (*p == '\0') {
        return FILE_NOT_FOUND;
    }
    if (is_separator(*p)) ++p;  // from the root, which is also the current directory
    size_t length = 0;
    size_t cut[MAX_DEPTH];  // the length before each name kept
    size_t depth = 0;
    host.final_start = 0;
    for (;;) {
        const char* begin = p;
        while (*p != '\0' && !is_separator(*p)) ++p;
        const auto n = static_cast<size_t>(p - begin);
        const bool last = *p == '\0';
        host.names_file = false;
        if (n == 0) return PATH_NOT_FOUND;  // "A\\B", "DIR\", "C:\", "C:"
        if (n == 2 && begin[0] == '.' && begin[1] == '.') {
            if (depth == 0) return PATH_NOT_FOUND;
            length = cut[--depth];
        } else if (n != 1 || begin[0] != '.') {
            for (const char* c = begin; c != p; ++c) {
                if (forbidden(*c)) return last ? FILE_NOT_FOUND : PATH_NOT_FOUND;
            }
            char name[13];
            size_t kept = 0;
            if (!dos_name(begin, n, name, kept)) return last ? FILE_NOT_FOUND : PATH_NOT_FOUND;
            if (length + 1 + kept >= HOST_PATH_SIZE || depth == MAX_DEPTH) return PATH_NOT_FOUND;
            cut[depth++] = length;
            if (length != 0) host.text[length++] = '/';
            host.final_start = length;
            std::memcpy(host.text + length, name, kept);
            length += kept;
            host.names_file = true;
        }
        if (last) break;
        ++p;
    }
    // The root has no entry of its own: however it is spelt ("C:.", "DIR\.."), it is not
    // found, as "C:\" is not.
    if (length == 0) return PATH_NOT_FOUND;
    host.text[length] = '\0';
    return 0;
}

void folder_before(const HostPath& host, size_t end, char (&folder)[HOST_PATH_SIZE]) {
    if (end == 0) {
        std::strcpy(folder, ".");
        return;
    }
    // `end` is where a name starts, so the separator before it is left out: 6 in "games/save.dat"
    // gives "games".
    std::memcpy(folder, host.text, end - 1);
    folder[end - 1] = '\0';
}

void parent_of(const HostPath& host, char (&folder)[HOST_PATH_SIZE]) {
    const char* slash = std::strrchr(host.text, '/');
    folder_before(host, slash == nullptr ? 0 : static_cast<size_t>(slash - host.text) + 1, folder);
}

bool same_name(const char* a, const char* b) {
    while (*a != '\0' && upper(*a) == upper(*b)) {
        ++a;
        ++b;
    }
    // Equal only if both strings ended together; a shorter one stops the loop with its terminator
    // against a character.
    return upper(*a) == upper(*b);
}

}  // namespace rig::emulated::dos
