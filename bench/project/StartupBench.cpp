// Start-up of a large complete JSON project up to its first frame, split into its stages, each
// against reading the file's bytes into memory (what `cat` into a buffer costs: open, read into
// fresh memory, nothing else):
//   read                 the file as loadJsonProject reads it
//   parse                the JSON text into values
//   object construction  the project objects built data-only: base64 decoding and the objects'
//                        own work, no GL
//   image decoding       the images' files decoded (IMG_Load of each texture's bytes)
//   GL upload            the full construction less the data-only one and the image decoding
//   prime, first frame   the effects primed and the first frame drawn
//
// The whole start-up (loadJsonProject to the first frame) is also timed in one piece, before the
// stages of the same run.
//
// The project is the showcase saved complete with 50 MB of noise images added as textures, about
// 70 MB of JSON, generated in a temporary folder on each run. Each stage is timed on its own
// several times. The first run is what a start-up after the file was last read long ago pays:
// the file is dropped from the page cache before it (posix_fadvise) and all of the process's
// memory is new; the warm figure is the median of the later runs.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/project/startup_bench

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <unistd.h>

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
#include "render/Texture.h"

using namespace velloran;

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Repetitions = 6;
constexpr int ImageCount = 4;  // of ImageSide x ImageSide noise, about 12.6 MB of PNG each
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
    std::unique_ptr<Demo> showcase = loadJsonProject("content.dat.json", MissingFiles::Refuse, {.dataOnly = true});
    JsonValue json = showcase->toJson(false);
    showcase.reset();
    JsonValue& textures = json.member("textures");
    for (int i = 0; i < ImageCount; ++i) {
        const std::string png = noisePng(static_cast<uint32_t>(i + 1));
        textures.append(
            JsonValue{{"name", "resources/noise" + std::to_string(i) + ".png"}, {"image_buffer", base64Encode(png)}});
    }
    return json.dump(1, "  ");
}

// The file's bytes into fresh memory with plain reads, as `cat` reads them.
std::size_t readBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(size)) {
        const ssize_t n = ::read(fd, buffer.get() + done, static_cast<std::size_t>(size) - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done;
}

// Drops the file's pages from the page cache, so the next read comes from the disk.
void dropFromPageCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// IMG_Load of every texture's bytes: the image decoding part of the construction.
double imageDecodingSeconds(const Demo& demo) {
    double total = 0;
    for (const auto& texture : demo.textures) {
        if (!texture->imageBytes || texture->imageBytes->empty()) continue;
        const ByteBuffer& bytes = *texture->imageBytes;
        total += secondsOf([&] {
            SDL_Surface* image =
                IMG_Load_RW(SDL_RWFromConstMem(bytes.data.data(), static_cast<int>(bytes.length())), 1);
            SDL_FreeSurface(image);
        });
    }
    return total;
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

    std::vector<double> whole, bytes, read, parse, build, images, buildWithGl, firstFrame;
    for (int r = 0; r < Repetitions; ++r) {
        // The whole start-up as the player does it, first in each run so that on the first run
        // all of its memory is new.
        if (r == 0) dropFromPageCache(projectPath);
        whole.push_back(secondsOf([&] {
            std::unique_ptr<Demo> demo = loadJsonProject(projectPath);
            demo->primeEffects();
            glClear(GL_COLOR_BUFFER_BIT);
            demo->renderAtBeat(0.0f);
            glFinish();
        }));
        SDL_GL_SwapWindow(gl.window());
        // The reference first, so that on the first run it is the one that reads from the disk;
        // the file is dropped again before the project's own read.
        if (r == 0) dropFromPageCache(projectPath);
        bytes.push_back(secondsOf([&] { readBytes(projectPath); }));
        if (r == 0) dropFromPageCache(projectPath);
        std::string text;
        read.push_back(secondsOf([&] {
            // As loadJsonProject reads it: the text ends at its first zero byte.
            text = readWholeText(projectPath);
            text.resize(std::min(text.size(), text.find('\0')));
        }));
        JsonValue json;
        std::vector<std::string> messages;
        // As loadJsonProject parses it: long strings (the embedded resources) stay in `text`.
        parse.push_back(secondsOf([&] { json = JsonValue::parseBorrowingLongStrings(text, &messages); }));
        if (!messages.empty() || json.kind() != JsonValue::Kind::Object) {
            std::fprintf(stderr, "startup_bench: the project does not parse: %s\n",
                         messages.empty() ? "not an object" : messages.front().c_str());
            return 1;
        }

        {
            JsonValue copy = json;
            std::unique_ptr<Demo> demo;
            build.push_back(secondsOf([&] { demo = std::make_unique<Demo>(copy, LoadOptions{.dataOnly = true}); }));
            images.push_back(imageDecodingSeconds(*demo));
            demo.reset();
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
        json = JsonValue();  // before the text it may borrow from
    }

    // The first run is the one a start-up has: the file comes from the disk and every buffer is
    // new memory. Later runs may reuse memory the earlier ones freed, so their median can be lower.
    std::printf("milliseconds (x: over reading the bytes)   first run          warm (median of %d)\n", Repetitions - 1);
    const std::vector<double> later(bytes.begin() + 1, bytes.end());
    const double bytesFirst = bytes[0], bytesWarm = median(later);
    std::printf("  %-24s %9.1f %8s %11.1f %8s\n", "reading the bytes", bytesFirst * 1e3, "1.0x", bytesWarm * 1e3,
                "1.0x");
    double firstTotal = 0, warmTotal = 0;
    auto row = [&](const char* name, double first, double warm) {
        std::printf("  %-24s %9.1f %7.1fx %11.1f %7.1fx\n", name, first * 1e3, first / bytesFirst, warm * 1e3,
                    warm / bytesWarm);
        firstTotal += first;
        warmTotal += warm;
    };
    auto warmOf = [](const std::vector<double>& values) {
        return median(std::vector<double>(values.begin() + 1, values.end()));
    };
    row("read", read[0], warmOf(read));
    row("parse", parse[0], warmOf(parse));
    row("object construction", build[0], warmOf(build));
    row("image decoding", images[0], warmOf(images));
    std::vector<double> upload;
    for (std::size_t i = 0; i < build.size(); ++i)
        upload.push_back(std::max(0.0, buildWithGl[i] - build[i] - images[i]));
    row("GL upload", upload[0], warmOf(upload));
    row("prime, first frame", firstFrame[0], warmOf(firstFrame));
    std::printf("  %-24s %9.1f %7.1fx %11.1f %7.1fx\n", "total of the stages", firstTotal * 1e3,
                firstTotal / bytesFirst, warmTotal * 1e3, warmTotal / bytesWarm);
    std::printf("  %-24s %9.1f %7.1fx %11.1f %7.1fx\n", "whole start-up", whole[0] * 1e3, whole[0] / bytesFirst,
                warmOf(whole) * 1e3, warmOf(whole) / bytesWarm);
    std::printf(
        "object construction: data-only (base64 decoding and the objects' own work, no GL);\n"
        "GL upload: the full construction less the data-only one and the image decoding;\n"
        "whole start-up: loadJsonProject, priming and the first frame in one go, before the stages.\n");

    Mix_CloseAudio();
    return 0;
}
