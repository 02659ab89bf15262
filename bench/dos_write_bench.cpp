// A 64-byte dos_write to /dev/null through the register block on a booted emulated PC,
// beside the raw write(2) it ends in and a raise that asks the host nothing; and the same
// to a regular host file that nobody has locked (opened by DOS on drive C:), beside
// write(2) to such a file. Both file loops go back to the start every 4096 writes, so the
// file stays at 256 KiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "rig/dos/handles.h"
#include "rig/dos/register_block.h"
#include "rig/platform/emulated/pc/cpu.h"
#include "rig/platform/emulated/dos/write.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/near.h"
#include "rig/platform/platform.h"
#include "rig/runtime/process.h"

namespace {

constexpr uint16_t LINE_BYTES = 64;
RIG_NEAR char line[LINE_BYTES] = "Dunarig: RigJOBS? - Tasker not loaded, and a few bytes more.\r\n";

int null_device() {
    static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
}

void boot_with_null_output() {
    rig::emulated::MachineConfig config;
    config.standard_fds[1] = null_device();
    config.program_path = "C:\\BENCH\\DOSWRITE.EXE";
    rig::emulated::boot(config);
    const char* const argv[] = {"doswrite", nullptr};
    rig::emulated::load_process(1, argv);
}

void raw_write(benchmark::State& state) {
    const int fd = null_device();
    for (auto _ : state) benchmark::DoNotOptimize(write(fd, line, LINE_BYTES));
}

void dos_write(benchmark::State& state) {
    boot_with_null_output();
    for (auto _ : state) benchmark::DoNotOptimize(rig::dos_write(1, line, LINE_BYTES));
    if (rig::dos_write(1, line, LINE_BYTES) != LINE_BYTES) state.SkipWithError("dos_write failed");
}

// The emulated DOS's 40h service alone, handed its register image: what the raise of the
// register block adds is the difference to dos_write.
void write_service(benchmark::State& state) {
    boot_with_null_output();
    const rig::platform::Registers registers{0x4000, 1, LINE_BYTES, rig::platform::near_offset(line), 0, 0,
                                             rig::platform::data_segment(), 0};
    for (auto _ : state) {
        rig::emulated::Cpu cpu{registers, 0};
        rig::emulated::dos::write_handle(cpu);
        benchmark::DoNotOptimize(cpu);
    }
}

// The register block's raise of INT 21h 30h (the DOS version): what a raise costs without
// a host call under it.
void raise_alone(benchmark::State& state) {
    boot_with_null_output();
    for (auto _ : state) {
        rig::sys_regs.ax_in = 0x3000;
        benchmark::DoNotOptimize(rig::call_interrupt(0x21));
    }
}

constexpr uint32_t REWIND_EVERY = 4096;

char folder[] = "/tmp/rig-bench-XXXXXX";

// The folder and its two files go when the benchmark ends: nothing is left in /tmp.
void remove_folder() {
    for (const char* name : {"/RAW.DAT", "/DOS.DAT"}) unlink((std::string(folder) + name).c_str());
    rmdir(folder);
}

const char* file_folder() {
    static const char* made = [] {
        const char* path = mkdtemp(folder);
        if (path == nullptr) std::abort();
        std::atexit(remove_folder);
        return path;
    }();
    return made;
}

void raw_write_file(benchmark::State& state) {
    const std::string path = std::string(file_folder()) + "/RAW.DAT";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    uint32_t n = 0;
    for (auto _ : state) {
        if (++n % REWIND_EVERY == 0) lseek(fd, 0, SEEK_SET);
        benchmark::DoNotOptimize(write(fd, line, LINE_BYTES));
    }
    close(fd);
}

RIG_NEAR_CONST char file_name[] = "C:\\DOS.DAT";

void dos_write_file(benchmark::State& state) {
    rig::emulated::MachineConfig config;
    config.drive_root = file_folder();
    config.program_path = "C:\\BENCH\\DOSWRITE.EXE";
    rig::emulated::boot(config);
    const char* const argv[] = {"doswrite", nullptr};
    rig::emulated::load_process(1, argv);
    const rig::platform::Registers create{0x3C00, 0, 0, rig::platform::near_offset(file_name), 0, 0,
                                          rig::platform::data_segment(), 0};
    rig::platform::Registers out{};
    uint16_t flags = 0;
    rig::platform::raise_interrupt(0x21, create, out, flags);
    if ((flags & rig::platform::CARRY_FLAG) != 0) return state.SkipWithError("create failed");
    const auto handle = static_cast<int16_t>(out.ax);
    uint32_t n = 0;
    for (auto _ : state) {
        if (++n % REWIND_EVERY == 0) rig::dos_seek(handle, 0, rig::SEEK_FROM_START);
        benchmark::DoNotOptimize(rig::dos_write(handle, line, LINE_BYTES));
    }
    if (rig::dos_write(handle, line, LINE_BYTES) != LINE_BYTES) state.SkipWithError("dos_write failed");
}

BENCHMARK(raw_write);
BENCHMARK(dos_write);
BENCHMARK(write_service);
BENCHMARK(raise_alone);
BENCHMARK(raw_write_file);
BENCHMARK(dos_write_file);

// The ratio printed after the table: blocks of writes of each kind taking turns, so that the
// drift of a shared machine falls on both alike; the median of the turns' ratios.
constexpr int TURNS = 501;
constexpr int WRITES_IN_A_BLOCK = 1000;

template <class Write>
double block_seconds(Write write_once) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < WRITES_IN_A_BLOCK; ++i) write_once();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double turns_ratio() {
    boot_with_null_output();
    const int fd = null_device();
    std::vector<double> ratios;
    for (int turn = 0; turn < TURNS; ++turn) {
        const double raw = block_seconds([fd] { benchmark::DoNotOptimize(write(fd, line, LINE_BYTES)); });
        const double dos = block_seconds([] { benchmark::DoNotOptimize(rig::dos_write(1, line, LINE_BYTES)); });
        ratios.push_back(dos / raw);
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
    std::printf("\na 64-byte dos_write to /dev/null takes %.2fx a raw write(2)'s time (the median of %d turns of %d "
                "writes each; goal 1.1x)\n",
                turns_ratio(), TURNS, WRITES_IN_A_BLOCK);
    benchmark::Shutdown();
    return 0;
}
