// The format engine over arbitrary format texts and argument words, on the emulated PC.
//
// The harness works out, from the directive grammar, which arguments the text takes and
// allocates exactly those words; the output area is the worst case the directives can
// produce. Every text the engine may read lies in the data segment with the bytes after
// its end poisoned, so ASan stops any read past a NUL (or past a counted string), past
// the argument words, or any write past the output area; a canary finds writes past the
// count the engine returned. The same text and words then go through the constant-text
// path split at run time (format_by_pieces), which must write the very bytes the engine
// writes in newline mode 0, take the same words and leave them as the engine does (D and Z
// store a negative value's magnitude), and through print_console (to
// /dev/null) to drive the piecewise writes of print_buffer.
#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

#include "rig/format/format.h"
#include "rig/format/grammar.h"
#include "rig/format/pieces.h"
#include "rig/format/print.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

// The loader can start a program; this harness never runs one.
int16_t rig::main(int16_t, char**) { return 0; }

namespace {

using namespace rig;
using format_grammar::Need;

constexpr uint32_t AREA_SIZE = 24 * 1024;
RIG_NEAR char near_area[AREA_SIZE];

class NearArea {
public:
    NearArea() { ASAN_UNPOISON_MEMORY_REGION(near_area, AREA_SIZE); }
    ~NearArea() { ASAN_UNPOISON_MEMORY_REGION(near_area, AREA_SIZE); }

    // `count` bytes, readable; everything after them up to the next one is poisoned.
    char* place(const char* bytes, uint32_t count) {
        const uint32_t start = (used_ + 7) & ~7u;
        if (start + count + 16 > AREA_SIZE) return nullptr;
        char* at = near_area + start;
        std::memcpy(at, bytes, count);
        used_ = start + count + 8;
        ASAN_POISON_MEMORY_REGION(at + count, (used_ + 7 & ~7u) - start - count);
        return at;
    }

private:
    uint32_t used_ = 0;
};

void fail(const char* what) {
    std::fprintf(stderr, "format_fuzz: %s\n", what);
    std::abort();
}

// The argument words for a format text, as its directives take them, and the largest
// output the text can produce.
struct Plan {
    std::vector<uint16_t> words;
    uint32_t worst_output = 1;  // the NUL
};

class Planner {
public:
    Planner(FuzzedDataProvider& data, NearArea& area) : data_(data), area_(area) {}

    Plan plan(const char* format) {
        Plan p;
        p.words.push_back(0);  // the format text, placed by the caller
        const char* at = format;
        while (*at != '\0') {
            if (*at++ != '%') {
                p.worst_output += 2;  // a line feed may become CR LF
                continue;
            }
            format_grammar::Directive d;
            at = format_grammar::parse_directive<format_grammar::PlainClasses>(at, d);
            auto width = static_cast<int16_t>(d.width);
            if (d.width_star) width = static_cast<int16_t>(take(p));
            if (d.precision_star) take(p);
            if (d.letter == '\0') break;
            const char letter = format_grammar::upper_case<format_grammar::PlainClasses>(d.letter);
            add_argument(p, format_grammar::need_for(letter, d.long_argument), letter == 'V');
            p.worst_output += (width > 0 ? static_cast<uint32_t>(width) : 0u) + CONVERSION_STORAGE;
        }
        return p;
    }

private:
    uint16_t take(Plan& p) {
        const auto word = data_.ConsumeIntegral<uint16_t>();
        p.words.push_back(word);
        return word;
    }

    // A text in the data segment: a C string, or a counted string of its full length.
    const char* near_text(bool counted) {
        if (counted) {
            std::string bytes = data_.ConsumeBytesAsString(data_.ConsumeIntegral<uint8_t>());
            bytes.insert(bytes.begin(), static_cast<char>(bytes.size()));
            return area_.place(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        const std::string text = data_.ConsumeRandomLengthString(700);
        return area_.place(text.c_str(), static_cast<uint32_t>(std::strlen(text.c_str()) + 1));
    }

    void add_argument(Plan& p, Need need, bool counted) {
        switch (need) {
            case Need::none: return;
            case Need::word: case Need::character: take(p); return;
            case Need::long_word: case Need::two_words: take(p); take(p); return;
            case Need::binary64: for (int i = 0; i < 4; ++i) take(p); return;
            case Need::near_text: {
                const char* text = data_.ConsumeBool() ? near_text(counted) : nullptr;
                p.words.push_back(platform::near_offset(text));
                return;
            }
            case Need::far_text: {
                const auto form = data_.ConsumeIntegralInRange<int>(0, 2);
                if (form == 0) {  // the null FarPtr
                    p.words.insert(p.words.end(), {0, 0});
                } else if (form == 1) {  // a text of ours, by its segment and offset
                    const uint16_t offset = platform::near_offset(near_text(counted));
                    p.words.insert(p.words.end(), {offset, platform::data_segment()});
                } else {  // anywhere in memory outside the data segment
                    const uint16_t ds = platform::data_segment();
                    const auto segment = data_.ConsumeIntegralInRange<uint16_t>(static_cast<uint16_t>(ds + 0x1000), 0xEFFF);
                    p.words.insert(p.words.end(), {data_.ConsumeIntegral<uint16_t>(), segment});
                }
                return;
            }
        }
    }

    FuzzedDataProvider& data_;
    NearArea& area_;
};

constexpr uint8_t CANARY = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static emulated::MachineConfig config;
    config.standard_fds[0] = -1;
    config.standard_fds[1] = open("/dev/null", O_WRONLY);
    config.standard_fds[2] = -1;
    config.drive_root = "/tmp";
    config.program_path = "C:\\FUZZ.EXE";
    emulated::boot(config);
    const char* const argv[] = {"format_fuzz", nullptr};
    emulated::load_process(1, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const auto newline_mode = data.ConsumeIntegralInRange<uint16_t>(0, 3);
    const uint16_t terminate = data.ConsumeBool() ? 1 : 0;
    const std::string format_bytes = data.ConsumeRandomLengthString(512);
    const char* format_text = format_bytes.c_str();

    NearArea area;
    const char* format = area.place(format_text, static_cast<uint32_t>(std::strlen(format_text) + 1));
    Planner planner(data, area);
    Plan plan = planner.plan(format);
    plan.words[0] = platform::near_offset(format);

    // Exactly the words the directives take: one more read is an overflow.
    const size_t word_count = plan.words.size();
    std::unique_ptr<uint16_t[]> words(new uint16_t[word_count]);
    std::memcpy(words.get(), plan.words.data(), word_count * sizeof(uint16_t));
    std::unique_ptr<char[]> out(new char[plan.worst_output]);
    std::memset(out.get(), CANARY, plan.worst_output);

    const uint16_t count = format_engine(terminate, newline_mode, out.get(), words.get());
    if (format_state.argument_cursor != words.get() + word_count) fail("the engine took other words than the grammar");
    // Counts wrap at 64 KiB; below that, nothing past the count may have been touched.
    if (plan.worst_output <= 0xFFFF) {
        for (uint32_t i = count + terminate; i < plan.worst_output; ++i) {
            if (static_cast<uint8_t>(out[i]) != CANARY) fail("a byte written past the count");
        }
        if (terminate != 0 && out[count] != '\0') fail("no NUL after the text");
    }

    // D and Z leave a negative value's magnitude in the words, whatever the newline mode.
    const std::vector<uint16_t> left_by_engine(words.get(), words.get() + word_count);

    // The constant-text path: only newline mode 0 is its.
    std::unique_ptr<char[]> untranslated;
    const char* by_engine = out.get();
    uint16_t engine_count = count;
    if (newline_mode != 0) {
        untranslated.reset(new char[plan.worst_output]);
        std::memset(untranslated.get(), CANARY, plan.worst_output);
        std::memcpy(words.get(), plan.words.data(), word_count * sizeof(uint16_t));
        engine_count = format_engine(terminate, 0, untranslated.get(), words.get());
        by_engine = untranslated.get();
    }
    std::unique_ptr<char[]> by_pieces(new char[plan.worst_output]);
    std::memset(by_pieces.get(), CANARY, plan.worst_output);
    std::memcpy(words.get(), plan.words.data(), word_count * sizeof(uint16_t));
    if (format_by_pieces(terminate, by_pieces.get(), words.get()) != engine_count) fail("the pieces wrote another count than the engine");
    if (format_state.argument_cursor != words.get() + word_count) fail("the pieces took other words than the grammar");
    if (std::memcmp(by_pieces.get(), by_engine, plan.worst_output) != 0) fail("the pieces wrote other bytes than the engine");
    if (std::memcmp(words.get(), left_by_engine.data(), word_count * sizeof(uint16_t)) != 0) {
        fail("the pieces left other argument words than the engine");
    }

    std::memcpy(words.get(), plan.words.data(), word_count * sizeof(uint16_t));
    console_newline_mode = static_cast<int16_t>(newline_mode);
    const int16_t printed = print_arguments(1, words.get());
    if (plan.worst_output <= 0xFFFF && printed != (count < 0x7FFF ? count : 0x7FFF)) {
        fail("print_console wrote another count than the engine");
    }
    return 0;
}
