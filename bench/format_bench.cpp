// The format engine beside glibc snprintf and {fmt} on the same texts: the report line,
// an integer mix, and a grouped long. Ours runs on the emulated PC (its texts in the data
// segment) and, like the others, writes into a plain buffer. After the table the binary
// prints how many times faster ours is. The machine's speed drifts, so compare within one
// run, best with --benchmark_enable_random_interleaving=true --benchmark_repetitions=12.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <locale>
#include <map>
#include <set>
#include <string>
#include <vector>

#if __has_include(<fmt/format.h>)
#include <fmt/format.h>
#define RIG_HAVE_FMT 1
#endif

#include "rig/format/format.h"
#include "rig/platform/emulated/machine.h"
#include "rig/platform/near.h"
#include "rig/runtime/process.h"

int16_t rig::main(int16_t, char**) { return 0; }

namespace {

using namespace rig::literals;

RIG_NEAR_CONST const char product[] = "Dunarig";
RIG_NEAR_CONST const char module_name[] = "RigJOBS";
RIG_NEAR_CONST const char message[] = "Tasker not loaded";

constexpr int16_t small_value = -1234;
constexpr uint16_t hex_value = 0xBEEF;
constexpr int32_t long_value = 123456789;
constexpr int32_t grouped_value = -1234567890;

// A value the compiler cannot know: with a constant, any formatter inlined into the loop
// (ours for a constant text, {fmt}'s) could work out its digits at compile time.
template <class T>
T opaque(T value) {
    benchmark::DoNotOptimize(value);
    return value;
}

void boot() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    static rig::emulated::MachineConfig config;
    config.drive_root = "/tmp";
    config.program_path = "C:\\BENCH.EXE";
    rig::emulated::boot(config);
    const char* const argv[] = {"format_bench", nullptr};
    rig::emulated::load_process(1, argv);
}

// ---- The report line ----------------------------------------------------------------

void report_rig(benchmark::State& state) {
    boot();
    char out[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig::format_string(out, "%s: %s? - %s\r\n"_fmt, product, module_name, message));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(report_rig);

void report_snprintf(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%s: %s? - %s\r\n", product, module_name, message));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(report_snprintf);

// ---- The integer mix ----------------------------------------------------------------

void integers_rig(benchmark::State& state) {
    boot();
    char out[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig::format_string(out, "%6D|%-8X|%LD"_fmt, opaque(small_value), opaque(hex_value), opaque(long_value)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(integers_rig);

void integers_snprintf(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%6hd|%-8hX|%d", opaque(small_value), opaque(hex_value), opaque(long_value)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(integers_snprintf);

// ---- The grouped long ---------------------------------------------------------------

void grouped_rig(benchmark::State& state) {
    boot();
    char out[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig::format_string(out, "%,LD"_fmt, opaque(grouped_value)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(grouped_rig);

// glibc groups only under a locale that has a thousands separator, and this machine has
// none: snprintf's digits, then the commas put in by hand.
void grouped_snprintf(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", opaque(grouped_value));
        const int sign = digits[0] == '-' ? 1 : 0;
        int o = 0;
        for (int i = 0; i < n; ++i) {
            if (i > sign && (n - i) % 3 == 0) out[o++] = ',';
            out[o++] = digits[i];
        }
        out[o] = '\0';
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(grouped_snprintf);

#ifdef RIG_HAVE_FMT

void report_fmt(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        char* end = fmt::format_to(out, "{}: {}? - {}\r\n", product, module_name, message);
        *end = '\0';
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(report_fmt);

void integers_fmt(benchmark::State& state) {
    char out[64];
    for (auto _ : state) {
        char* end = fmt::format_to(out, "{:6}|{:<8X}|{}", opaque(small_value), opaque(hex_value), opaque(long_value));
        *end = '\0';
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(integers_fmt);

// A locale whose numbers are grouped by thousands with commas.
struct Thousands : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

void grouped_fmt(benchmark::State& state) {
    const std::locale grouped(std::locale::classic(), new Thousands);
    char out[64];
    for (auto _ : state) {
        char* end = fmt::format_to(out, grouped, "{:L}", opaque(grouped_value));
        *end = '\0';
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(grouped_fmt);

#endif

// Records each run's time (the median, when repetitions give one) so that the ratios can
// be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.run_type == Run::RT_Iteration && medians_.count(name) != 0) continue;
            times_[name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate) medians_.insert(name);
        }
    }

    void print_ratios() const {
        std::printf("\nhow many times faster ours is:\n");
        for (const char* task : {"report", "integers", "grouped"}) {
            const double ours = time(std::string(task) + "_rig");
            if (ours <= 0) continue;
            std::printf("  %-9s", task);
            for (const char* other : {"snprintf", "fmt"}) {
                const double theirs = time(std::string(task) + "_" + other);
                if (theirs > 0) std::printf("  %.2fx %s", theirs / ours, other);
            }
            std::printf("\n");
        }
    }

private:
    double time(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? 0 : found->second;
    }

    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
