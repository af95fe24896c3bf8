// PNG encoding of rendered frames: the fast level of encodeFramePng against the encoder it
// replaced (no row filter, zlib's compress2 at level 1), both on the same real frames, one
// thread. Each iteration encodes every frame; the figures are the ratio of items_per_second
// (frames per second: the goal is at least 4) and of bytes_per_frame (the goal is at most 1.3),
// printed at the end. "FastFromRgba" encodes the RGBA rows the offline render reads back, the
// others RGB rows. On a busy machine, repeat them in turns so both see the same load:
//   --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
//
// The frames are examples/showcase at 1280 x 720, beats 0 to 64 at 2 fps, rendered at start-up
// by the offline render into a temporary folder, so run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/render/frame_png_bench
// or, to use frames rendered before (any 8-bit PNGs of one size), name their folder:
//   VELLORAN_BENCH_FRAMES=/tmp/render/frames ./build/bench/render/frame_png_bench

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/FramePng.h"
#include "output/OfflineRender.h"

using namespace velloran;
namespace fs = std::filesystem;

namespace {

struct Frame {
    std::vector<uint8_t> rows;      // RGB, bottom row first
    std::vector<uint8_t> rgbaRows;  // the same with alpha, as the offline render reads them back
    int width = 0;
    int height = 0;
};

std::vector<Frame> frames;

// The encoder before the fast level, kept as the peer: rows unfiltered, zlib level 1.
std::vector<uint8_t> encodeWithZlibLevel1(const std::vector<uint8_t>& rows, int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        row[0] = 0;
        std::memcpy(row + 1, rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK)
        throw std::runtime_error("cannot compress a frame");

    auto putBigEndian = [](std::vector<uint8_t>& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
    };
    auto putChunk = [&](std::vector<uint8_t>& out, const char* type, const uint8_t* data, std::size_t size) {
        putBigEndian(out, static_cast<uint32_t>(size));
        const std::size_t typeAt = out.size();
        out.insert(out.end(), type, type + 4);
        if (size > 0) out.insert(out.end(), data, data + size);
        putBigEndian(out, static_cast<uint32_t>(crc32(0L, out.data() + typeAt, static_cast<uInt>(size + 4))));
    };
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    putChunk(png, "IHDR", header.data(), header.size());
    putChunk(png, "IDAT", packed.data(), packedSize);
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

template <typename Encode>
void encodeAll(benchmark::State& state, Encode encode) {
    if (frames.empty()) {
        state.SkipWithError("no frames to encode");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const Frame& frame : frames) {
            const auto png = encode(frame);
            bytes += png.size();
            benchmark::DoNotOptimize(png.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames.size());
}

// Into a buffer kept from frame to frame, as the render's encoder threads do.
std::vector<uint8_t> fileBuffer;

void BM_FramePngFast(benchmark::State& state) {
    encodeAll(state, [](const Frame& f) { return encodeFramePngInto(fileBuffer, f.rows, f.width, f.height); });
}
// What the offline render hands the encoder: RGBA rows, whose alpha the file leaves out.
void BM_FramePngFastFromRgba(benchmark::State& state) {
    encodeAll(state, [](const Frame& f) {
        return encodeFramePngInto(fileBuffer, f.rgbaRows, f.width, f.height, FramePngLevel, 4);
    });
}
void BM_FramePngZlibLevel1(benchmark::State& state) {
    encodeAll(state, [](const Frame& f) { return encodeWithZlibLevel1(f.rows, f.width, f.height); });
}

BENCHMARK(BM_FramePngZlibLevel1)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_FramePngFast)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_FramePngFastFromRgba)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Reads a PNG as RGB rows, bottom row first.
bool loadFrame(const fs::path& path, Frame& frame) {
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (loaded == nullptr) return false;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return false;
    frame.width = rgb->w;
    frame.height = rgb->h;
    const std::size_t rowBytes = static_cast<std::size_t>(rgb->w) * 3;
    frame.rows.clear();
    frame.rgbaRows.clear();
    for (int y = rgb->h - 1; y >= 0; --y) {
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        frame.rows.insert(frame.rows.end(), row, row + rowBytes);
        for (std::size_t x = 0; x < rowBytes; x += 3)
            frame.rgbaRows.insert(frame.rgbaRows.end(), {row[x], row[x + 1], row[x + 2], 255});
    }
    SDL_FreeSurface(rgb);
    return true;
}

void loadFrames(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        Frame frame;
        if (!loadFrame(path, frame)) {
            std::fprintf(stderr, "cannot read the frame %s: %s\n", path.string().c_str(), IMG_GetError());
            continue;
        }
        frames.push_back(std::move(frame));
    }
}

// Ratios of the fast level to its peer, from the runs of this process (the mean over
// repetitions when there are several).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            const auto bytes = run.counters.find("bytes_per_frame");
            if (items == run.counters.end() || bytes == run.counters.end()) continue;
            // Single runs, or the means of repetitions (all that is reported with
            // --benchmark_report_aggregates_only).
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type != Run::RT_Iteration && !mean) continue;
            Sums& sums = (mean ? means_ : results_)[run.run_name.function_name];
            sums.framesPerSecond += items->second.value;
            sums.bytesPerFrame += bytes->second.value;
            ++sums.runs;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::map<std::string, Sums>& results = means_.empty() ? results_ : means_;
        const auto zlib = results.find("BM_FramePngZlibLevel1");
        if (zlib == results.end()) return;
        for (const char* name : {"BM_FramePngFast", "BM_FramePngFastFromRgba"}) {
            const auto fast = results.find(name);
            if (fast == results.end()) continue;
            std::printf("%s / zlib level 1 over %zu frames: %.2fx the frames per second, %.3fx the bytes per frame\n",
                        name, frames.size(),
                        fast->second.mean(&Sums::framesPerSecond) / zlib->second.mean(&Sums::framesPerSecond),
                        fast->second.mean(&Sums::bytesPerFrame) / zlib->second.mean(&Sums::bytesPerFrame));
        }
    }

private:
    struct Sums {
        double framesPerSecond = 0;
        double bytesPerFrame = 0;
        int runs = 0;
        double mean(double Sums::*field) const { return this->*field / runs; }
    };
    std::map<std::string, Sums> results_;
    std::map<std::string, Sums> means_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Large blocks come from the heap and stay there once freed, as they soon do in the render's
    // encoder threads: otherwise each frame's fresh buffers are mapped and faulted in anew, and
    // the peer's time swings by a factor of two from run to run with the allocator's history.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    if (const char* folder = std::getenv("VELLORAN_BENCH_FRAMES")) {
        loadFrames(folder);
    } else {
        // JSON projects name their resource files relative to their folder.
        std::filesystem::current_path(std::filesystem::path(VELLORAN_SOURCE_DIR) / "examples" / "showcase");
        const fs::path out = fs::temp_directory_path() / "velloran-frame-png-bench";
        RenderOptions options;
        options.project = "content.dat.json";
        options.outputFolder = out.string();
        options.width = 1280;
        options.height = 720;
        options.fps = 2;
        options.fromBeat = 0.0;
        options.toBeat = 64.0;
        std::atomic<bool> neverInterrupted{false};  // Ctrl+C ends the program as usual
        if (runOfflineRender(options, RenderInterrupt{neverInterrupted}) == 0) loadFrames(out / "frames");
        fs::remove_all(out);
    }
    std::printf("%zu frames\n", frames.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
