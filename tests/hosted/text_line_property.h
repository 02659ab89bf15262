// What the text line reader must give over any text: reads a handle to its end of text and
// checks each call against the bytes the handle's position moved over. Put together, the
// lines and the pieces of 7 are the text up to its first Ctrl-Z with each CR (and the LF of
// a CR LF pair) made one LF, nothing lost, nothing added. Returns what went wrong, or "".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/text_line.h"
#include "rig/platform/near.h"

namespace rig::test {

// Whether `line` holds the bytes from `from` to `to` as they stand in the lines (each CR an
// LF, the LF of a CR LF pair dropped), then a NUL; their count in `length`. Compared in
// place, as every call of a fuzz run is checked.
inline bool holds_as_lines(const char* line, const std::string& text, size_t from, size_t to, size_t& length) {
    length = 0;
    for (size_t i = from; i < to; ++i, ++length) {
        const bool cr = text[i] == '\r';
        if (line[length] != (cr ? '\n' : text[i])) return false;
        if (cr && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return line[length] == '\0';
}

inline bool holds_an_end(std::string_view bytes) { return bytes.find_first_of("\r\f\x1A") != std::string_view::npos; }

// The reader's buffer, in the data segment: sizes up to 1 KiB.
namespace {
RIG_NEAR char line_buffer[0x401];
}

inline std::string check_text_lines(int16_t handle, const std::string& text, int16_t size) {
    struct {
        char* data() { return line_buffer; }
    } buffer;
    const std::string_view all(text);
    const size_t stop = std::min(text.find('\x1A'), text.size());
    size_t position = 0;
    for (size_t call = 0; call <= text.size() + 1; ++call) {
        const auto wrong = [&](const char* what) {
            return what + (" at " + std::to_string(position) + ", size " + std::to_string(size));
        };
        error_number = 99;
        const char* result = rig::read_text_line(handle, buffer.data(), size);
        const auto after = static_cast<size_t>(rig::dos_seek(handle, 0, SEEK_FROM_CURRENT));
        if (after < position || after > text.size()) return wrong("position out of the text");
        if (size <= 0) {  // nothing is read: the end of text, wherever the position is
            return result == nullptr && error_number == 0 && after == position ? "" : wrong("size 0");
        }
        if (result == nullptr && error_number == 0) {
            if (after != stop) return wrong("end of text before its end");
            if (stop < text.size() && size > 0 && buffer.data()[0] != '\0' && position == stop)
                return wrong("Ctrl-Z not terminated");
            return "";
        }
        if (result == nullptr && error_number != NO_LINE_END) return wrong(("error " + std::to_string(error_number)).c_str());
        if (result != nullptr && error_number != 99) return wrong("a line changed error_number");
        if (after == position) return wrong("no progress");
        if (result == nullptr) {  // a piece: the bytes read, no line end among them, terminated
            const std::string_view read = all.substr(position, after - position);
            if (holds_an_end(read) || std::string_view(buffer.data(), read.size()) != read) return wrong("piece");
            if (after - position != static_cast<size_t>(size) && after != text.size()) return wrong("short piece");
            if (buffer.data()[after - position] != '\0') return wrong("piece not terminated");
        } else {  // a line: the bytes moved over, as lines, ending where the first line end was
            size_t length = 0;
            if (!holds_as_lines(buffer.data(), text, position, after, length)) return wrong("line");
            if (length > static_cast<size_t>(size)) return wrong("line longer than the buffer");
            const char last = text[after - 1];
            const bool pair = last == '\n' && after >= position + 2 && text[after - 2] == '\r';
            if (!(last == '\f' || last == '\r' || pair)) return wrong("line not ended by its end");
            const size_t line_end = pair ? after - 2 : after - 1;
            if (holds_an_end(all.substr(position, line_end - position))) return wrong("a line end within the line");
            if (last == '\r' && after < text.size() && text[after] == '\n') return wrong("LF of the pair left");
        }
        position = after;
    }
    return "no end of text";
}

}  // namespace rig::test
