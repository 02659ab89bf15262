// What the text line reader must give over any text: reads a handle to its end of text and
// checks each call against the bytes the handle's position moved over. Put together, the
// lines and the pieces of 7 are the text up to its first Ctrl-Z with each CR (and the LF of
// a CR LF pair) made one LF, nothing lost, nothing added. Returns what went wrong, or "".
#pragma once

#include <cstdint>
#include <string>

#include "dos/error_number.h"
#include "dos/handles.h"
#include "dos/text_line.h"
#include "platform/near.h"

namespace rig::test {

// The bytes `from` stand for in the lines: each CR an LF, the LF of a CR LF pair dropped.
inline std::string as_lines(const std::string& text, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline bool holds_an_end(const std::string& bytes) { return bytes.find_first_of("\r\f\x1A") != std::string::npos; }

// The reader's buffer, in the data segment: sizes up to 1 KiB.
namespace {
RIG_NEAR char line_buffer[0x401];
}

inline std::string check_text_lines(int16_t handle, const std::string& text, int16_t size) {
    struct {
        char* data() { return line_buffer; }
    } buffer;
    const size_t stop = std::min(text.find('\x1A'), text.size());
    size_t position = 0;
    for (size_t call = 0; call <= text.size() + 1; ++call) {
        const std::string where = " at " + std::to_string(position) + ", size " + std::to_string(size);
        error_number = 99;
        const char* result = rig::read_text_line(handle, buffer.data(), size);
        const auto after = static_cast<size_t>(rig::dos_seek(handle, 0, SEEK_FROM_CURRENT));
        if (after < position || after > text.size()) return "position out of the text" + where;
        const std::string meant = as_lines(text, position, after);
        if (size <= 0) {  // nothing is read: the end of text, wherever the position is
            return result == nullptr && error_number == 0 && after == position ? "" : "size 0" + where;
        }
        if (result == nullptr && error_number == 0) {
            if (after != stop) return "end of text before its end" + where;
            if (stop < text.size() && size > 0 && buffer.data()[0] != '\0' && position == stop)
                return "Ctrl-Z not terminated" + where;
            return "";
        }
        if (result == nullptr && error_number != NO_LINE_END) return "error " + std::to_string(error_number) + where;
        if (result != nullptr && error_number != 99) return "a line changed error_number" + where;
        if (after == position) return "no progress" + where;
        if (result == nullptr) {  // a piece: the bytes read, no line end among them, terminated
            const std::string read = text.substr(position, after - position);
            if (holds_an_end(read) || std::string(buffer.data(), read.size()) != read) return "piece" + where;
            if (after - position != static_cast<size_t>(size) && after != text.size()) return "short piece" + where;
            if (buffer.data()[after - position] != '\0') return "piece not terminated" + where;
        } else {  // a line: the bytes moved over, as lines, ending where the first line end was
            const std::string line(buffer.data(), meant.size());
            if (line != meant || buffer.data()[meant.size()] != '\0') return "line" + where;
            if (meant.size() > static_cast<size_t>(size)) return "line longer than the buffer" + where;
            const char last = text[after - 1];
            const bool pair = last == '\n' && after >= position + 2 && text[after - 2] == '\r';
            if (!(last == '\f' || last == '\r' || pair)) return "line not ended by its end" + where;
            const size_t line_end = pair ? after - 2 : after - 1;
            if (holds_an_end(text.substr(position, line_end - position))) return "a line end within the line" + where;
            if (last == '\r' && after < text.size() && text[after] == '\n') return "LF of the pair left" + where;
        }
        position = after;
    }
    return "no end of text";
}

}  // namespace rig::test
