// The number readers beside std::from_chars and strtol, over the same corpus of texts:
// 16-bit decimals, 32-bit decimals and 16-bit hexadecimals, a fifth of the signed ones
// negative. from_chars is handed each text's length for nothing.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "rig/text/parse.h"

namespace {

// Times three ways of turning short number texts into integers, after checking that two of them
// give equal values on the same texts. Three fixed corpora, each built on first use and then kept,
// feed a shared loop that sums what a reader returns. The check in main touches all three corpora,
// so they are built before the first timed loop starts.
struct Corpus {
    std::vector<std::string> texts;
};

// The format must take one long long. The fixed seed makes calls with the same bounds draw the
// same numbers in the same order, whatever the format.
Corpus make_corpus(const char* format, int64_t low, int64_t high) {
    std::mt19937_64 rng(12345);
    std::uniform_int_distribution<int64_t> value(low, high);
    Corpus corpus;
    for (int i = 0; i < 4096; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, format, static_cast<long long>(value(rng)));
        corpus.texts.emplace_back(text);
    }
    return corpus;
}

// Both bounds fit int16_t, so from_chars never reports a value out of range here.
const Corpus& decimals() {
    static const Corpus c = make_corpus("%lld", -6553, 32767);
    return c;
}
const Corpus& longs() {
    static const Corpus c = make_corpus("%lld", -429496729, 2147483647);
    return c;
}
const Corpus& hexes() {
    static const Corpus c = [] {
        Corpus upper = make_corpus("%llX", 0, 65535);
        const Corpus lower = make_corpus("%llx", 0, 65535);
        // Both lists hold the same numbers, so swapping the odd entries changes only letter case:
        // a drawn 48879 is BEEF at an even index and beef at an odd one.
        for (size_t i = 1; i < upper.texts.size(); i += 2) upper.texts[i] = lower.texts[i];
        return upper;
    }();
    return c;
}

template <class Read>
void over(benchmark::State& state, const Corpus& corpus, Read read) {
    for (auto _ : state) {
        // The sum uses each result, so no read can be dropped as dead code. 64 bits hold it: 4096
        // values of at most 2147483647 stay below 8.8e12.
        int64_t sum = 0;
        for (const std::string& t : corpus.texts) sum += read(t);
        benchmark::DoNotOptimize(sum);
    }
    // Counts texts, not passes: 10 iterations report 40960 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.texts.size()));
}

template <class T>
T from_chars_of(const std::string& t, int base) {
    // from_chars leaves this zero untouched when it fails, and its error code is not looked at.
    T value{};
    std::from_chars(t.data(), t.data() + t.size(), value, base);
    return value;
}

void parse_decimal(benchmark::State& s) { over(s, decimals(), [](const std::string& t) { return rig::parse_decimal(t.c_str()); }); }
void from_chars_int16(benchmark::State& s) { over(s, decimals(), [](const std::string& t) { return from_chars_of<int16_t>(t, 10); }); }
void strtol_decimal(benchmark::State& s) { over(s, decimals(), [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); }); }

void parse_long(benchmark::State& s) { over(s, longs(), [](const std::string& t) { return rig::parse_long(t.c_str()); }); }
void from_chars_int32(benchmark::State& s) { over(s, longs(), [](const std::string& t) { return from_chars_of<int32_t>(t, 10); }); }
void strtol_long(benchmark::State& s) { over(s, longs(), [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); }); }

void parse_hex(benchmark::State& s) { over(s, hexes(), [](const std::string& t) { return rig::parse_hex(t.c_str()); }); }
void from_chars_hex16(benchmark::State& s) { over(s, hexes(), [](const std::string& t) { return from_chars_of<uint16_t>(t, 16); }); }
void strtol_hex(benchmark::State& s) { over(s, hexes(), [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 16); }); }

BENCHMARK(parse_decimal);
BENCHMARK(from_chars_int16);
BENCHMARK(strtol_decimal);
BENCHMARK(parse_long);
BENCHMARK(from_chars_int32);
BENCHMARK(strtol_long);
BENCHMARK(parse_hex);
BENCHMARK(from_chars_hex16);
BENCHMARK(strtol_hex);

// The corpora agree with from_chars before anything is timed.
bool corpora_agree() {
    for (const std::string& t : decimals().texts) {
        if (rig::parse_decimal(t.c_str()) != from_chars_of<int16_t>(t, 10)) return false;
    }
    for (const std::string& t : longs().texts) {
        if (rig::parse_long(t.c_str()) != from_chars_of<int32_t>(t, 10)) return false;
    }
    for (const std::string& t : hexes().texts) {
        if (rig::parse_hex(t.c_str()) != from_chars_of<uint16_t>(t, 16)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before the command line is read, so a mismatch ends the program with status 1 whatever
    // the flags.
    if (!corpora_agree()) {
        std::fprintf(stderr, "text_bench: the readers and from_chars disagree on the corpus\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
