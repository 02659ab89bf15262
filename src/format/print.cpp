// print_console and print_handle: the engine writes into print_buffer, which goes to the
// handle each time it is full and once at the end.
#include "rig/format/print.h"

#include "rig/dos/handles.h"
#include "rig/format/engine_core.h"

namespace rig {

int16_t console_newline_mode = 1;
char print_buffer[PRINT_BUFFER_SIZE];

namespace {

class PieceSink {
public:
    explicit PieceSink(int16_t handle) : handle_(handle) {}

    void put(char c) {
        if (next_ == end_) send();
        *next_++ = c;
    }
    // Fields are built in the conversion text, never in print_buffer, which has no
    // room to spare.
    static char* direct() { return nullptr; }
    static void built_in_place(char*) {}
    void write(const char* text, uint16_t count) { copy(text, count, '\0'); }
    void fill(char c, uint16_t count) { copy(nullptr, count, c); }

    // The last piece; an empty text still makes its one write.
    int16_t finish() {
        send();
        if (failed_first_) return -1;
        return static_cast<int16_t>(written_ < 0x7FFF ? written_ : 0x7FFF);
    }

private:
    // `text`, or `count` copies of `c` when there is none.
    void copy(const char* text, uint16_t count, char c) {
        while (count != 0) {
            if (next_ == end_) send();
            const auto room = static_cast<uint16_t>(end_ - next_);
            const uint16_t part = count < room ? count : room;
            if (text != nullptr) {
                __builtin_memcpy(next_, text, part);
                text += part;
            } else {
                __builtin_memset(next_, c, part);
            }
            next_ += part;
            count = static_cast<uint16_t>(count - part);
        }
    }

    void send() {
        const auto count = static_cast<uint16_t>(next_ - print_buffer);
        next_ = print_buffer;
        if (stopped_) return;
        const int16_t result = dos_write(handle_, print_buffer, count);
        if (result < 0) {
            stopped_ = true;
            failed_first_ = written_ == 0;
            return;
        }
        written_ += static_cast<uint16_t>(result);
        if (static_cast<uint16_t>(result) < count) stopped_ = true;
    }

    char* next_ = print_buffer;
    char* const end_ = print_buffer + PRINT_BUFFER_SIZE;
    int16_t handle_;
    uint32_t written_ = 0;
    bool stopped_ = false;
    bool failed_first_ = false;
};

}  // namespace

int16_t print_arguments(int16_t handle, uint16_t* arguments) {
    format_state.output_start = print_buffer;
    PieceSink sink = format_engine_core::run_format(PieceSink(handle), static_cast<uint16_t>(console_newline_mode), arguments);
    return sink.finish();
}

}  // namespace rig
