// Throughput of velloran-tool render: examples/showcase at 1280 x 720 and 60 fps over its first
// beats, written to PNG frames and a WAV ("WithFiles"), against the same frames drawn without
// reading anything back or writing anything ("DrawOnly"). The figure is the ratio of their
// frames per second (items_per_second); the goal is at least 0.9. "WriteRatio" gives it from the
// two renders run in turns, in alternating order, so that a machine whose speed drifts (shared
// cores, a virtual machine) affects both alike: its counter write_per_draw is the ratio, and
// lowest_pair and highest_pair the spread of the pairs' own ratios. One render goes before the
// timed ones: the first render of a process is slower (caches, libraries paged in), and would
// count against whichever kind came first.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/render/offline_render_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "output/OfflineRender.h"

using namespace velloran;

namespace {

// Nothing stops a benchmark's render early: Ctrl+C ends the program as usual.
std::atomic<bool> neverInterrupted{false};
const RenderInterrupt NoInterrupt{neverInterrupted};

constexpr double ToBeat = 2.0;  // 2 beats at 130 bpm: 56 frames at 60 fps

std::filesystem::path outputFolder() {
    return std::filesystem::temp_directory_path() / "velloran-offline-render-bench";
}

RenderOptions showcaseOptions() {
    RenderOptions options;
    options.project = "content.dat.json";
    options.outputFolder = outputFolder().string();
    options.reuseFinished = false;  // every run renders
    options.width = 1280;
    options.height = 720;
    options.fps = 60;
    options.toBeat = ToBeat;
    return options;
}

// Frames of one render of the span.
int64_t framesPerRender() { return planFrames(0.0, ToBeat, 130.0, showcaseOptions().fps).frameCount; }

void run(benchmark::State& state, bool writeFiles) {
    const RenderOptions options = showcaseOptions();
    for (auto _ : state) {
        if (runOfflineRender(options, NoInterrupt, writeFiles) != 0) state.SkipWithError("the render failed");
    }
    state.SetItemsProcessed(state.iterations() * framesPerRender());
    std::filesystem::remove_all(outputFolder());
}

void BM_OfflineRenderWithFiles(benchmark::State& state) { run(state, true); }

void BM_OfflineRenderWriteRatio(benchmark::State& state) {
    const RenderOptions options = showcaseOptions();
    using Clock = std::chrono::steady_clock;
    if (runOfflineRender(options, NoInterrupt, true) != 0) state.SkipWithError("the render failed");
    double seconds[2] = {0.0, 0.0};  // drawing only, writing
    double lowest = 1e9, highest = 0.0;
    bool writeFirst = false;
    for (auto _ : state) {
        double pair[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            const bool writeFiles = (k == 0) == writeFirst;
            const Clock::time_point start = Clock::now();
            if (runOfflineRender(options, NoInterrupt, writeFiles) != 0) state.SkipWithError("the render failed");
            pair[writeFiles ? 1 : 0] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        seconds[0] += pair[0];
        seconds[1] += pair[1];
        lowest = std::min(lowest, pair[0] / pair[1]);
        highest = std::max(highest, pair[0] / pair[1]);
        writeFirst = !writeFirst;
    }
    const double frames = static_cast<double>(state.iterations() * framesPerRender());
    state.counters["draw_fps"] = frames / seconds[0];
    state.counters["write_fps"] = frames / seconds[1];
    state.counters["write_per_draw"] = seconds[0] / seconds[1];
    state.counters["lowest_pair"] = lowest;
    state.counters["highest_pair"] = highest;
    std::filesystem::remove_all(outputFolder());
}

void BM_OfflineRenderDrawOnly(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_OfflineRenderDrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OfflineRenderWithFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OfflineRenderWriteRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // JSON projects name their resource files relative to their folder.
    std::filesystem::current_path(std::filesystem::path(VELLORAN_SOURCE_DIR) / "examples" / "showcase");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
