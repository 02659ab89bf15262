// read_text_line over a 64 MB DOS text file (CR LF lines of 10 to 120 bytes) through the
// emulated DOS, beside getline(3) over a copy of it; their ratio, from passes taking turns,
// is printed after the table. The copy is getline's own: while another open file
// description of DOS's file exists (getline's, in the same process), that description
// could hold locks, and every read DOS makes asks the host first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/types.h>
#include <vector>

#include "rig/dos/error_number.h"
#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "rig/dos/text_line.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

namespace {

constexpr size_t FILE_BYTES = size_t{64} << 20;
constexpr int16_t LINE_BUFFER = 256;

RIG_NEAR char line[LINE_BUFFER + 1];
RIG_NEAR char file_name[] = "LINES.TXT";

// The benchmark's own folder, removed at exit, with the text file and getline's copy in it.
struct TextFile {
    std::filesystem::path folder;
    std::string path;
    std::string copy;
    size_t lines = 0;

    TextFile() {
        char pattern[] = "/tmp/rig-lines-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        folder = pattern;
        path = (folder / file_name).string();
        copy = (folder / "GETLINE.TXT").string();
        std::string text;
        text.reserve(FILE_BYTES + 128);
        std::mt19937 random(64);
        while (text.size() < FILE_BYTES) {
            const size_t length = 10 + random() % 111;
            for (size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + random() % 95);
            text += "\r\n";
            ++lines;
        }
        for (const std::string& name : {path, copy}) {
            FILE* out = std::fopen(name.c_str(), "wb");
            if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size()) std::abort();
            std::fclose(out);
        }
    }
    ~TextFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const TextFile& text_file() {
    static const TextFile file;
    return file;
}

// One pass over the file each way; the lines counted.
struct GetlineReader {
    FILE* in = std::fopen(text_file().copy.c_str(), "rb");
    char* buffer = nullptr;
    size_t capacity = 0;

    ~GetlineReader() {
        std::free(buffer);
        std::fclose(in);
    }
    size_t pass() {
        std::rewind(in);
        size_t lines = 0;
        while (getline(&buffer, &capacity, in) > 0) ++lines;
        return lines;
    }
};

int16_t open_for_reading() {
    rig::sys_regs.ax_in = 0x3D00;
    rig::sys_regs.dx_in = rig::platform::near_offset(file_name);
    rig::sys_regs.ds_in = rig::platform::data_segment();
    rig::call_interrupt(0x21);
    if ((rig::sys_regs.flags_out & rig::CARRY_FLAG) != 0) return -1;
    return static_cast<int16_t>(rig::sys_regs.ax_out);
}

// A booted machine with the file open on drive C:.
struct DosReader {
    int16_t handle = -1;

    DosReader() {
        rig::emulated::MachineConfig config;
        const std::string root = text_file().folder.string();
        config.drive_root = root.c_str();
        config.program_path = "C:\\BENCH\\LINES.EXE";
        rig::emulated::boot(config);
        const char* const argv[] = {"lines", nullptr};
        rig::emulated::load_process(1, argv);
        handle = open_for_reading();
    }
    size_t pass() const {
        rig::dos_seek(handle, 0, rig::SEEK_FROM_START);
        size_t lines = 0;
        while (rig::read_text_line(handle, line, LINE_BUFFER) != nullptr) ++lines;
        return rig::error_number == 0 ? lines : 0;
    }
};

void getline_lines(benchmark::State& state) {
    GetlineReader reader;
    for (auto _ : state) {
        if (reader.pass() != text_file().lines) state.SkipWithError("getline: wrong number of lines");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_BYTES));
}

void read_text_line_lines(benchmark::State& state) {
    const DosReader reader;
    if (reader.handle < 0) return state.SkipWithError("the file did not open");
    for (auto _ : state) {
        if (reader.pass() != text_file().lines) state.SkipWithError("read_text_line: wrong lines");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_BYTES));
}

BENCHMARK(getline_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(read_text_line_lines)->Unit(benchmark::kMillisecond);

// The ratio printed after the table: passes of each kind taking turns, so that the drift of
// a shared machine falls on both alike; the median of the turns' ratios.
constexpr int TURNS = 11;

template <class Reader>
double pass_seconds(Reader& reader) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(reader.pass());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double turns_ratio() {
    GetlineReader by_getline;
    const DosReader by_dos;
    std::vector<double> ratios;
    for (int turn = 0; turn < TURNS; ++turn) {
        const double getline_time = pass_seconds(by_getline);
        ratios.push_back(getline_time / pass_seconds(by_dos));
    }
    std::nth_element(ratios.begin(), ratios.begin() + TURNS / 2, ratios.end());
    return ratios[TURNS / 2];
}

}  // namespace

// The library's process entry wants a program; the benchmark runs none.
int16_t rig::main(int16_t, char**) { return 0; }

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nread_text_line's throughput is %.2fx getline's (the median of %d passes each, taking turns; goal 0.6x)\n",
                turns_ratio(), TURNS);
    benchmark::Shutdown();
    return 0;
}
