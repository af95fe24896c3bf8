#include "output/OfflineRender.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "audio/AudioState.h"
#include "audio/OfflineMix.h"
#include "output/FrameFiles.h"
#include "output/FramePipeline.h"
#include "output/OfflineContext.h"
#include "output/OfflineSound.h"
#include "output/RenderFailure.h"
#include "output/VideoFile.h"
#include "persistence/LoadError.h"
#include "platform/Platform.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"

namespace velloran {

namespace {

namespace fs = std::filesystem;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted.store(true); }

class ProgressLine {
public:
    explicit ProgressLine(int64_t total) : total_(total), start_(Clock::now()), shown_(start_), terminal_(isatty(STDERR_FILENO) != 0) {}

    void update(int64_t done, bool last = false) {
        const auto now = Clock::now();
        if (!last && now - shown_ < (terminal_ ? std::chrono::milliseconds(250) : std::chrono::seconds(2))) return;
        shown_ = now;
        const std::string text = progressText(done, total_, std::chrono::duration<double>(now - start_).count());
        std::fprintf(stderr, terminal_ ? "\r%s\033[K%s" : "%s%s\n", text.c_str(), terminal_ && last ? "\n" : "");
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    int64_t total_;
    Clock::time_point start_;
    Clock::time_point shown_;
    bool terminal_;
};

// When the render starts, as Unix time: SOURCE_DATE_EPOCH when set (the usual way to ask a tool
// for output that does not depend on when it runs), else now.
double renderStartDate() {
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
        long long seconds = 0;
        const char* end = fixed + std::strlen(fixed);
        const auto [stop, error] = std::from_chars(fixed, end, seconds);
        if (error != std::errc() || stop != end || fixed == end)
            throw RenderFailure(std::string("SOURCE_DATE_EPOCH is not a whole number of seconds: \"") + fixed + "\"");
        return static_cast<double>(seconds);
    }
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Frame `frame`: its beat, and its "iDate" the render's start plus the frame's time.
void drawFrame(Demo& demo, const FramePlan& plan, int64_t frame, double startDate) {
    const auto beat = static_cast<float>(plan.beatOfFrame(frame));
    shell().currentBeat = beat;
    demo.frameDate = startDate + static_cast<double>(frame) / plan.fps;
    demo.renderAtBeat(beat);
}

int render(const RenderOptions& options, bool writeFiles) {
    const double startDate = renderStartDate();
    if (writeFiles && !options.videoFile.empty()) checkFfmpeg();
    OfflineContext context;
    const int limit = OfflineContext::sizeLimit();
    if (options.width > limit || options.height > limit)
        throw RenderFailure("size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                            " is beyond this GL's limit of " + std::to_string(limit) + "x" + std::to_string(limit));

    Resolution& resolution = shell().resolution;
    resolution.windowWidth = resolution.renderWidth = options.width;
    resolution.windowHeight = resolution.renderHeight = options.height;
    // The targets' alpha stays 1, as in a window's back buffer without alpha, so captures and
    // shaders see what the player shows.
    FramePipeline pipeline(options.width, options.height);
    glViewport(0, 0, options.width, options.height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    shell().dataOnly = false;
    shell().playerMode = true;
    std::unique_ptr<Demo> demo;
    try {
        demo = loadProjectFile(options.project);
    } catch (const LoadError& error) {
        throw RenderFailure("cannot read " + options.project + ": " + error.what());
    }
    const double fromBeat = options.fromBeat.value_or(0.0);
    const double toBeat = options.toBeat.value_or(demo->tempo.endBeat);
    const FramePlan plan = planFrames(fromBeat, toBeat, demo->tempo.bpm, options.fps);
    if (plan.frameCount == 0) {
        char span[128];
        std::snprintf(span, sizeof span, "the span from beat %g to beat %g at %g bpm holds no frames", fromBeat, toBeat,
                      static_cast<double>(demo->tempo.bpm));
        throw RenderFailure(span);
    }

    const fs::path folder = platform::utf8Path(options.outputFolder);
    const fs::path framesFolder = folder / "frames";
    std::error_code folderError;
    if (writeFiles) fs::create_directories(framesFolder, folderError);
    if (writeFiles && (folderError || !fs::is_directory(framesFolder)))
        throw RenderFailure("cannot create the output folder " + framesFolder.string() +
                            (folderError ? ": " + folderError.message() : std::string()));

    // The whole sound of the span at once, with one analyser block of lead-in for the first frame.
    const OfflineMix mix = projectMix(*demo);
    const int64_t spanStart = plan.mixFrameOf(0, OfflineMixRate);
    const int64_t leadIn = SpectrumAnalyser::FftSize;
    const StereoPcm sound = mix.mix(spanStart - leadIn, leadIn + FramePlan::mixFramesFor(plan.frameCount, plan.fps, OfflineMixRate));

    shell().currentBeat = static_cast<float>(fromBeat);
    demo->fixedFrameRate = static_cast<float>(options.fps);
    demo->primeEffects();

    auto previousHandler = std::signal(SIGINT, onInterrupt);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::unique_ptr<FrameEncoder> encoder;
    if (writeFiles) encoder = std::make_unique<FrameEncoder>(framesFolder, options.width, options.height, threads);
    ProgressLine progress(plan.frameCount);
    int64_t done = 0;
    for (; done < plan.frameCount && !interrupted.load(); ++done) {
        if (encoder && !encoder->error().empty()) throw RenderFailure(encoder->error());
        AudioState& audioState = audio();
        audioState.pictures.back() = soundPictureAt(sound, spanStart - leadIn, plan.mixFrameOf(done, OfflineMixRate));
        audioState.pictures.publish();
        pipeline.beginFrame(done, encoder.get());
        drawFrame(*demo, plan, done, startDate);
        pipeline.endFrame(done);
        progress.update(done + 1);
    }
    std::signal(SIGINT, previousHandler);
    pipeline.drain(encoder.get());
    if (!writeFiles) {
        progress.update(done, true);
        return 0;
    }
    encoder->finish();
    progress.update(done, true);
    if (!encoder->error().empty()) throw RenderFailure(encoder->error());

    // The sound of the frames written, so an interrupted render still has matching picture and sound.
    const int64_t soundFrames = FramePlan::mixFramesFor(done, plan.fps, OfflineMixRate);
    writeFileAtomically(folder / "audio.wav",
                        wavFileBytes(std::span<const int16_t>(sound).subspan(static_cast<std::size_t>(leadIn) * MixChannels,
                                                                             static_cast<std::size_t>(soundFrames) * MixChannels),
                                     OfflineMixRate));
    if (interrupted.load()) {
        std::fprintf(stderr, "velloran-tool: interrupted; %lld of %lld frames and their sound are in %s\n",
                     static_cast<long long>(done), static_cast<long long>(plan.frameCount), folder.string().c_str());
        return 130;
    }
    if (!options.videoFile.empty()) encodeVideo(folder, plan, done, options.videoFile);
    return 0;
}

}  // namespace

int runOfflineRender(const RenderOptions& options, bool writeFiles) {
    try {
        return render(options, writeFiles);
    } catch (const RenderFailure& failure) {
        std::fprintf(stderr, "velloran-tool: %s\n", failure.what());
    } catch (const FileWriteFailure& failure) {
        std::fprintf(stderr, "velloran-tool: %s\n", failure.what());
    } catch (const LoadError& error) {
        std::fprintf(stderr, "velloran-tool: cannot read %s: %s\n", options.project.c_str(), error.what());
    }
    return 1;
}

}  // namespace velloran
