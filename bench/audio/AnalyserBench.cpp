// One analyser block of 1024 stereo frames against the 23.2 ms the block lasts at 44.1 kHz.
// "us_per_block" is the CPU time of one block in microseconds and "budget_percent" its share
// of those 23.2 ms (Google Benchmark prints both with an "s" behind the number).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio/SpectrumAnalyser.h"

namespace {

constexpr int Frames = 1024;
constexpr double BlockSeconds = Frames / 44100.0;

std::vector<uint8_t> musicLikeBlock() {
    std::vector<int16_t> samples(Frames * 2);
    for (int i = 0; i < Frames; ++i) {
        const double t = i / 44100.0;
        const double v = 0.4 * std::sin(2 * std::numbers::pi * 110 * t) +
                         0.2 * std::sin(2 * std::numbers::pi * 1830 * t) +
                         0.1 * std::sin(2 * std::numbers::pi * 7200 * t);
        samples[i * 2] = samples[i * 2 + 1] = static_cast<int16_t>(v * 32767);
    }
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

void AnalyseBlock1024Frames(benchmark::State& state) {
    velloran::SpectrumAnalyser analyser;
    std::vector<uint8_t> block = musicLikeBlock();
    for (auto _ : state) {
        // Full volume still runs the scaling step but leaves the block as it was, so every
        // iteration analyses the same signal.
        analyser.analyseBlock(block.data(), block.size(), velloran::FullVolume);
        benchmark::DoNotOptimize(analyser.picture().spectrum.data());
    }
    const double blocks = static_cast<double>(state.iterations());
    const auto perBlock = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["us_per_block"] = benchmark::Counter(blocks / 1e6, perBlock);
    state.counters["budget_percent"] = benchmark::Counter(blocks * BlockSeconds / 100.0, perBlock);
}
BENCHMARK(AnalyseBlock1024Frames);

}  // namespace

BENCHMARK_MAIN();
