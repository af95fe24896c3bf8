// Start-up of a large complete JSON project up to its first frame, split into its stages: reading
// the file, parsing it, building the project objects (data-only: base64 decoding and the objects'
// own work, no GL), decoding the images and uploading them and the rest to GL (the full build less
// the data-only one), and priming the effects and drawing the first frame.
//
// The project is the showcase saved complete with 50 MB of noise images added as textures, about
// 70 MB of JSON, generated in a temporary folder on each run. Each stage is timed on its own
// several times; the first run (what a start-up pays: all of its memory is new) and the median
// are printed.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/project/startup_bench

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/GlBenchWindow.h"
#include "persistence/Base64.h"
#include "persistence/JsonValue.h"
#include "persistence/WholeFile.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"

using namespace velloran;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Repetitions = 5;
constexpr int ImageCount = 4;      // of ImageSide x ImageSide noise, about 12.6 MB of PNG each
constexpr int ImageSide = 2048;

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A PNG of RGB noise (it does not compress, so the file is about as large as the pixels).
std::string noisePng(uint32_t seed) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, ImageSide, ImageSide, 24, SDL_PIXELFORMAT_RGB24);
    std::mt19937 rng(seed);
    for (int y = 0; y < ImageSide; ++y) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < ImageSide * 3; ++x) row[x] = static_cast<uint8_t>(rng());
    }
    const std::string path = (std::filesystem::temp_directory_path() / "velloran-startup-noise.png").string();
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    std::string bytes = readWholeText(path);
    std::filesystem::remove(path);
    return bytes;
}

// The showcase as a complete JSON project with the noise images added to its textures.
std::string largeProjectText() {
    shell().dataOnly = true;
    std::unique_ptr<Demo> showcase = loadJsonProject("content.dat.json");
    JsonValue json = showcase->toJson(false);
    showcase.reset();
    shell().dataOnly = false;
    JsonValue& textures = json.member("textures");
    for (int i = 0; i < ImageCount; ++i) {
        const std::string png = noisePng(static_cast<uint32_t>(i + 1));
        textures.append(JsonValue{{"name", "resources/noise" + std::to_string(i) + ".png"},
                                  {"image_buffer", base64Encode(png)}});
    }
    return json.dump(1, "  ");
}

}  // namespace

int main() {
    GlBenchWindow gl("startup_bench", Width, Height, SDL_INIT_VIDEO | SDL_INIT_AUDIO);
    if (!gl.ok()) return 1;
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) == -1) {
        std::fprintf(stderr, "startup_bench: Mix_OpenAudio failed: %s\n", Mix_GetError());
        return 1;
    }
    Mix_QuerySpec(&shell().audioSpec.frequency, &shell().audioSpec.format, &shell().audioSpec.channels);
    TTF_Init();
    gl.drawLikeThePlayer();
    shell().progressNotices = false;

    ShowcaseCopy work("velloran-startup-bench");
    const std::string projectPath = "large.json";
    {
        const std::string text = largeProjectText();
        if (!writeWholeFile(projectPath, text)) {
            std::fprintf(stderr, "startup_bench: cannot write %s\n", projectPath.c_str());
            return 1;
        }
        std::printf("project: %.1f MB of JSON, %d noise images of %d x %d added to the showcase\n",
                    static_cast<double>(text.size()) / 1e6, ImageCount, ImageSide, ImageSide);
    }

    std::vector<double> read, parse, build, buildWithGl, firstFrame;
    for (int r = 0; r < Repetitions; ++r) {
        std::string text;
        read.push_back(secondsOf([&] {
            // As loadJsonProject reads it: the text ends at its first zero byte.
            text = readWholeText(projectPath);
            text.resize(std::min(text.size(), text.find('\0')));
        }));
        JsonValue json;
        std::vector<std::string> messages;
        parse.push_back(secondsOf([&] { json = JsonValue::parse(text, &messages); }));
        if (!messages.empty() || json.kind() != JsonValue::Kind::Object) {
            std::fprintf(stderr, "startup_bench: the project does not parse: %s\n",
                         messages.empty() ? "not an object" : messages.front().c_str());
            return 1;
        }
        text.clear();
        text.shrink_to_fit();

        {
            JsonValue copy = json;
            shell().dataOnly = true;
            std::unique_ptr<Demo> demo;
            build.push_back(secondsOf([&] { demo = std::make_unique<Demo>(copy); }));
            demo.reset();
            shell().dataOnly = false;
        }
        std::unique_ptr<Demo> demo;
        buildWithGl.push_back(secondsOf([&] {
            demo = std::make_unique<Demo>(json);
            glFinish();
        }));
        firstFrame.push_back(secondsOf([&] {
            demo->primeEffects();
            glClear(GL_COLOR_BUFFER_BIT);
            demo->renderAtBeat(0.0f);
            glFinish();
        }));
        SDL_GL_SwapWindow(gl.window());
        demo.reset();
    }

    // The first run is the one a start-up has: every buffer is new memory. Later runs may reuse
    // memory the earlier ones freed, so their median can be lower.
    std::printf("milliseconds            first run   median of %d\n", Repetitions);
    double firstTotal = 0, medianTotal = 0;
    auto row = [&](const char* name, double first, double middle) {
        std::printf("  %-22s %9.1f %12.1f\n", name, first * 1e3, middle * 1e3);
        firstTotal += first;
        medianTotal += middle;
    };
    row("read", read[0], median(read));
    row("parse", parse[0], median(parse));
    row("object construction", build[0], median(build));
    row("decoding and GL upload", std::max(0.0, buildWithGl[0] - build[0]), std::max(0.0, median(buildWithGl) - median(build)));
    row("prime, first frame", firstFrame[0], median(firstFrame));
    std::printf("  %-22s %9.1f %12.1f\n", "total", firstTotal * 1e3, medianTotal * 1e3);
    std::printf("object construction: data-only (base64 decoding and the objects' own work, no GL);\n"
                "decoding and GL upload: the full construction less the data-only one.\n");

    Mix_CloseAudio();
    return 0;
}
