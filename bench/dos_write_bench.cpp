// A 64-byte dos_write to /dev/null through the register block on a booted emulated PC,
// beside the raw write(2) it ends in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "dos/handles.h"
#include "platform/emulated/cpu.h"
#include "platform/emulated/dos.h"
#include "platform/emulated/machine.h"
#include "platform/near.h"
#include "platform/platform.h"
#include "runtime/process.h"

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

BENCHMARK(raw_write);
BENCHMARK(dos_write);
BENCHMARK(write_service);

}  // namespace

// The library's process entry wants a program; the benchmark runs none.
int16_t rig::main(int16_t, char**) { return 0; }

BENCHMARK_MAIN();
