/*
 * Takes a render from its options to an exit code. The project is first loaded as data alone,
 * which is enough to plan the frames, count them, or find the folder finished, before a GL context
 * is opened. Then it is loaded again with its programs, the sound of the span is mixed in one
 * piece, and the frames are drawn in order, each with the sound picture of its own moment. Frames,
 * sound, manifest and video are written in that order, so a manifest stands for a complete folder.
 * Failures leave as exceptions, which the outer function turns into exit codes.
 */
#include "output/OfflineRender.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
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
#include "output/ChunkJoin.h"
#include "output/ChunkManifest.h"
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
#include "project/FrameHistory.h"
#include "project/ProjectFiles.h"
#include "platform/TimeZone.h"
#include "platform/Messages.h"
#include "render/ShaderProgram.h"

namespace velloran {

namespace {

namespace fs = std::filesystem;

// Shows progress on standard error: on a terminal one line is rewritten in place, elsewhere each
// report is a line of its own.
class ProgressLine {
public:
    // `start_` is declared before `shown_` and so is set first. Starting `shown_` there holds back
    // the first report for a full interval.
    explicit ProgressLine(int64_t total)
        : total_(total), start_(Clock::now()), shown_(start_), terminal_(isatty(STDERR_FILENO) != 0) {}

    void update(int64_t done, bool last = false) {
        const auto now = Clock::now();
        // A log gets a line at most every two seconds, so a one-minute render adds about 30.
        // `last` skips the wait, so the final count is shown.
        if (!last && now - shown_ < (terminal_ ? std::chrono::milliseconds(250) : std::chrono::seconds(2))) return;
        shown_ = now;
        const std::string text = progressText(done, total_, std::chrono::duration<double>(now - start_).count());
        // Both formats take two strings. On a terminal the line is cleared to its end after the
        // text, since a shorter text would leave the tail of a longer one, and the last report
        // adds the line break.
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
        // The whole text has to be the number: "1700000000.5" stops at the point and is refused,
        // as are an empty value and a leading space.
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
    // The time comes from the frame's number in the whole render, not from a running sum: frame 90
    // at 60 fps is the start plus 1.5 seconds, in a chunk as in a full render.
    demo.frameDate = startDate + static_cast<double>(frame) / plan.fps;
    demo.renderAtBeat(beat);
}

// A load error becomes a RenderFailure of the default kind, Final, so an unreadable project ends
// with exit code 1 and not with a retry.
std::unique_ptr<Demo> loadProject(const std::string& path, LoadOptions options) {
    try {
        return loadProjectFile(path, MissingFiles::Refuse, options);
    } catch (const LoadError& error) {
        throw RenderFailure("cannot read " + path + ": " + error.what());
    }
}

// The whole render (`whole`) and the part of it this run draws.
struct RenderSpan {
    FramePlan whole;
    FramePlan plan;
};

// Plans the whole render first and cuts the chunk out of it. Without a chunk both plans are the
// same. `frameCount` is read unchecked when `firstFrame` is set, which relies on the option parser
// demanding both or neither.
RenderSpan spanOf(const RenderOptions& options, const Demo& demo) {
    const double endBeat = demo.tempo.endBeat;
    const double bpm = demo.tempo.bpm;
    RenderSpan span;
    if (options.firstFrame) {
        span.whole = planFrames(0.0, endBeat, bpm, options.fps);
    } else {
        const double fromBeat = options.fromBeat.value_or(0.0);
        if (options.fromBeat && fromBeat > endBeat) {
            char text[160];
            std::snprintf(text, sizeof text, "--from %g lies past the end beat %g of %s: there is nothing to render",
                          fromBeat, endBeat, options.project.c_str());
            throw RenderFailure(text);
        }
        span.whole = planFrames(fromBeat, options.toBeat.value_or(endBeat), bpm, options.fps);
    }
    // planFrames gives zero frames for a tempo that is not positive or an end before the start,
    // such as --from 16 --to 8.
    if (span.whole.frameCount == 0) {
        char text[160];
        std::snprintf(text, sizeof text, "the span from beat %g to beat %g at %g bpm holds no frames",
                      options.fromBeat.value_or(0.0), options.toBeat.value_or(endBeat), bpm);
        throw RenderFailure(text);
    }
    span.plan = options.firstFrame ? planChunk(span.whole, *options.firstFrame, *options.frameCount) : span.whole;
    return span;
}

// The first frame from which the effects that draw from earlier frames are drawn as one render
// from the start draws them: the frame before the first one at `beat`.
int64_t warmUpStart(const FramePlan& whole, float beat) {
    // The inverse of FramePlan::beatOfFrame. At 120 bpm and 60 fps from beat 0, beat 8 is frame
    // 240 and the result is 239; beat 8.01 gives 240.3, rounded up to 241, and the result is 240.
    const double frames = (static_cast<double>(beat) - whole.fromBeat) * 60.0 / whole.bpm * whole.fps;
    // Written as a negation so that NaN ends here too, with the warm-up starting at the first
    // frame.
    if (!(frames > 1.0)) return whole.firstFrame;
    // Keeps a huge count away from the cast to an integer, which would be undefined. The caller
    // takes the smaller of this and its first frame, so the end frame means no warm-up.
    if (!(frames < static_cast<double>(MaxFrames))) return whole.endFrame();
    return std::max(whole.firstFrame, static_cast<int64_t>(std::ceil(frames)) - 1);
}

// Every program that did not build, as one line per driver message ("file:line: text").
std::vector<std::string> buildFailures(const Demo& demo) {
    std::vector<std::string> failures;
    const std::vector<Message> messages = messageLog().snapshot();
    for (const auto& program : demo.shaders) {
        // Skips empty slots, programs that no build was tried for, and those that linked.
        if (!program || !program->wasBuilt() || program->isLinked()) continue;
        const std::size_t before = failures.size();
        for (const Message& message : messages) {
            if (message.source != MessageSource::Compile || message.severity != MessageSeverity::Error) continue;
            // Messages are matched to a program by the file name they begin with. The break keeps
            // a message from being listed twice when both stages have the same file name.
            for (const std::string* file : {&program->vertexFilename, &program->fragmentFilename})
                if (!file->empty() && message.text.starts_with(*file + ":")) {
                    failures.push_back(message.text);
                    break;
                }
        }
        // A failed program without a matching message still adds a line, because the caller takes
        // an empty list to mean that everything built.
        if (failures.size() == before) failures.push_back(program->fragmentFilename + ": the program does not build");
    }
    return failures;
}

// Says whether an earlier run left all that this one would write. Any doubt, such as a file that
// cannot be looked up or a manifest that cannot be read, counts as no and leads to a new render.
// The files are checked for being there, not for their contents.
bool chunkIsComplete(const fs::path& folder, const ChunkManifest& expected, bool needsVideo, const std::string& video) {
    std::error_code error;
    if (!fs::is_regular_file(folder / ChunkManifestName, error) || !fs::is_regular_file(folder / "audio.wav", error))
        return false;
    ChunkManifest found;
    try {
        found = readChunkManifest(folder);
    } catch (const std::exception&) {
        return false;
    }
    found.glRenderer = expected.glRenderer;  // known only once a GL is open
    if (!(found == expected)) return false;
    for (int64_t frame = found.firstFrame; frame < found.endFrame(); ++frame)
        if (!fs::is_regular_file(folder / "frames" / frameFileName(frame, found.nameDigits), error)) return false;
    return !needsVideo || fs::is_regular_file(platform::utf8Path(video), error);
}

// A bare file name has an empty parent, which means the current folder and passes.
void checkVideoFolder(const std::string& videoFile) {
    const fs::path parent = platform::utf8Path(videoFile).parent_path();
    std::error_code error;
    if (!parent.empty() && !fs::is_directory(parent, error))
        throw RenderFailure("cannot write the video " + videoFile + ": the folder " + parent.string() +
                            " does not exist");
}

int render(const RenderOptions& options, const RenderInterrupt& interrupt, bool writeFiles,
           const std::string& toolVersion) {
    platform::useUtcUnlessZoneChosen();
    // Read once, so the dates of all frames rest on the same start.
    const double startDate = renderStartDate();
    const bool video = writeFiles && !options.videoFile.empty();
    if (video) {
        checkVideoFolder(options.videoFile);
        checkFfmpeg();
    }

    // What to draw, the project's digest and whether a run before did it all, from the project
    // read as data: no GL is needed to find that nothing is left to do.
    ChunkManifest manifest;
    RenderSpan span;
    FrameHistory history;
    {
        // This copy of the project lives only to the end of the block; the span, the history and
        // the digest are what the rest needs from it.
        const std::unique_ptr<Demo> data = loadProject(options.project, {.dataOnly = true});
        span = spanOf(options, *data);
        if (options.countFrames) {
            std::printf("%lld\n", static_cast<long long>(span.whole.frameCount));
            return 0;
        }
        history = frameHistory(*data);
        manifest.projectDigest = projectDigest(binaryProjectBytes(*data));
    }
    const FramePlan& plan = span.plan;
    const FramePlan& whole = span.whole;
    // The width follows the last frame of this run, so chunks can differ: one ending at frame
    // 99999 has five digits, one ending at 100000 has six. The manifest records it for whoever
    // reads the files.
    const int digits = frameNameDigits(plan.endFrame() - 1);
    manifest.toolVersion = toolVersion;
    manifest.width = options.width;
    manifest.height = options.height;
    manifest.fps = options.fps;
    manifest.fromBeat = whole.fromBeat;
    manifest.firstFrame = plan.firstFrame;
    manifest.frameCount = plan.frameCount;
    manifest.totalFrames = whole.frameCount;
    manifest.nameDigits = digits;
    // Only a fixed date is recorded. A start taken from the clock stays out, as it would make two
    // otherwise equal runs compare as different.
    if (const char* date = std::getenv("SOURCE_DATE_EPOCH")) manifest.startDate = date;
    const fs::path folder = platform::utf8Path(options.outputFolder);
    if (writeFiles && options.reuseFinished && chunkIsComplete(folder, manifest, video, options.videoFile)) {
        std::fprintf(stderr, "velloran-tool: frames %lld to %lld are complete in %s already; nothing to do\n",
                     static_cast<long long>(plan.firstFrame), static_cast<long long>(plan.endFrame() - 1),
                     folder.string().c_str());
        return 0;
    }

    // Declared ahead of the pipeline and the second Demo, so it is destroyed after them and their
    // GL objects still have a context when they go. The sound decoding below needs its mixer as
    // well.
    OfflineContext context;
    const int limit = OfflineContext::sizeLimit();
    if (options.width > limit || options.height > limit)
        throw RenderFailure("size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                            " is beyond this GL's limit of " + std::to_string(limit) + "x" + std::to_string(limit));
    manifest.glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));

    Resolution& resolution = shell().resolution;
    resolution.windowWidth = resolution.renderWidth = options.width;
    resolution.windowHeight = resolution.renderHeight = options.height;
    // The targets' alpha stays 1, as in a window's back buffer without alpha, so captures and
    // shaders see what the player shows.
    FramePipeline pipeline(options.width, options.height);
    glViewport(0, 0, options.width, options.height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    shell().playerMode = true;
    std::unique_ptr<Demo> demo = loadProject(options.project, {});
    const std::vector<std::string> failures = buildFailures(*demo);
    for (const std::string& failure : failures)
        std::fprintf(stderr, "velloran-tool: %s%s\n", options.ignoreBuildErrors ? "warning: " : "", failure.c_str());
    if (!failures.empty() && !options.ignoreBuildErrors)
        throw RenderFailure(std::to_string(failures.size()) + " build error" + (failures.size() == 1 ? "" : "s") +
                            " in the programs of " + options.project +
                            "; nothing rendered (--ignore-build-errors renders without those programs)");

    const fs::path framesFolder = folder / "frames";
    std::error_code folderError;
    if (writeFiles) {
        fs::create_directories(framesFolder, folderError);
        // Until the new frames and sound are all there, the folder is not a finished render.
        if (!folderError) fs::remove(folder / ChunkManifestName, folderError);
    }
    // `folderError` holds the failure of either step, creating the folder or removing the old
    // manifest.
    if (writeFiles && (folderError || !fs::is_directory(framesFolder)))
        throw RenderFailure(
            "cannot create the output folder " + framesFolder.string() +
                (folderError ? ": " + folderError.message() : std::string()),
            isDiskFull(folderError.message()) ? RenderFailure::Kind::Retryable : RenderFailure::Kind::Final);

    // Effects that draw from earlier frames get those frames first, drawn and not written.
    const int64_t warmFrom =
        history.fromBeat ? std::min(plan.firstFrame, warmUpStart(whole, *history.fromBeat)) : plan.firstFrame;
    // For a chunk from frame 600 and a warm-up from 239, frames 239 to 599 are drawn here and not
    // written.
    if (warmFrom < plan.firstFrame)
        std::fprintf(
            stderr,
            "velloran-tool: drawing frames %lld to %lld first, unwritten, for the effects that draw from earlier frames\n",
            static_cast<long long>(warmFrom), static_cast<long long>(plan.firstFrame - 1));

    // The whole sound of the span at once, with one analyser block of lead-in for the first frame.
    const OfflineMix mix = projectMix(*demo);
    const int64_t leadIn = SpectrumAnalyser::FftSize;
    // `sound` begins at this mix frame, so each later position in it is taken relative to this
    // one. It is negative for a render from beat 0, where it is minus the lead-in.
    const int64_t soundStart = plan.mixFrameOf(warmFrom, OfflineMixRate) - leadIn;
    const int64_t chunkStart = plan.mixFrameOf(plan.firstFrame, OfflineMixRate);
    // The sound runs to where the frame after the last would start, so the last frame has its full
    // length of sound: 735 mix frames at 60 fps.
    const StereoPcm sound = mix.mix(soundStart, plan.mixFrameOf(plan.endFrame(), OfflineMixRate) - soundStart);

    // Effects are primed at the start beat of the whole render, in a chunk too, and only then
    // moved on to where drawing begins.
    shell().currentBeat = static_cast<float>(whole.fromBeat);
    demo->fixedFrameRate = static_cast<float>(options.fps);
    demo->primeEffects();
    // Passes the number of frames that came before and the beat of the last of them: for a start
    // at frame 239, 239 frames and the beat of frame 238.
    if (warmFrom > whole.firstFrame)
        demo->continueFramesAt(static_cast<uint64_t>(warmFrom - whole.firstFrame),
                               static_cast<float>(plan.beatOfFrame(warmFrom - 1)));

    std::atomic<bool>& interrupted = interrupt.requested;
    // Cleared before the handlers go in; the other way round, a Ctrl+C arriving in between would
    // be lost. The handlers stay until this function returns, so they cover the video encoding
    // too.
    interrupted.store(false);
    const InterruptHandlers handlers(interrupt);
    // The frame's sound picture is published before the drawing starts, so the effects read the
    // sound of this frame and not of the one before. A null encoder draws the frame without
    // writing it.
    auto drawWith = [&](int64_t frame, FrameEncoder* encoder) {
        AudioState& audioState = audio();
        audioState.pictures.back() = soundPictureAt(sound, soundStart, plan.mixFrameOf(frame, OfflineMixRate));
        audioState.pictures.publish();
        pipeline.beginFrame(frame, encoder);
        drawFrame(*demo, plan, frame, startDate);
        pipeline.endFrame(frame);
    };
    for (int64_t frame = warmFrom; frame < plan.firstFrame && !interrupted.load(); ++frame) drawWith(frame, nullptr);
    // Empties the pipeline of warm-up frames before the first written one is drawn.
    pipeline.drain(nullptr);

    // hardware_concurrency may return 0 when the number is unknown.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::unique_ptr<FrameEncoder> encoder;
    if (writeFiles)
        encoder = std::make_unique<FrameEncoder>(framesFolder, options.width, options.height, threads, digits);
    auto encoderFailure = [&] {
        const std::string error = encoder->error();
        return RenderFailure(error, isDiskFull(error) ? RenderFailure::Kind::Retryable : RenderFailure::Kind::Final);
    };
    ProgressLine progress(plan.frameCount);
    int64_t done = 0;
    for (; done < plan.frameCount && !interrupted.load(); ++done) {
        // Encoding runs on other threads, so an error turns up some frames after the one it
        // belongs to. Asking before each frame stops the render soon after.
        if (encoder && !encoder->error().empty()) throw encoderFailure();
        drawWith(plan.firstFrame + done, encoder.get());
        progress.update(done + 1);
    }
    pipeline.drain(encoder.get());
    if (!writeFiles) {
        progress.update(done, true);
        return 0;
    }
    // Comes after the drain, which hands over the last frames in flight. The error is read once
    // more below, since those frames can fail as well.
    encoder->finish();
    progress.update(done, true);
    if (!encoder->error().empty()) throw encoderFailure();

    // The sound of the frames written, so an interrupted render still has matching picture and sound.
    const int64_t soundEnd = plan.mixFrameOf(plan.firstFrame + done, OfflineMixRate);
    try {
        // Cuts off the lead-in and the warm-up. Positions are in mix frames and the span holds
        // single values, hence the factor MixChannels.
        writeFileAtomically(folder / "audio.wav",
                            wavFileBytes(std::span<const int16_t>(sound).subspan(
                                             static_cast<std::size_t>(chunkStart - soundStart) * MixChannels,
                                             static_cast<std::size_t>(soundEnd - chunkStart) * MixChannels),
                                         OfflineMixRate));
    } catch (const FileWriteFailure& failure) {
        throw RenderFailure(failure.what(),
                            isDiskFull(failure.what()) ? RenderFailure::Kind::Retryable : RenderFailure::Kind::Final);
    }
    // Also taken when the request came after the last frame. No manifest is written then, so a
    // rerun does not take the folder for finished.
    if (interrupted.load()) {
        std::fprintf(stderr, "velloran-tool: interrupted; %lld of %lld frames and their sound are in %s\n",
                     static_cast<long long>(done), static_cast<long long>(plan.frameCount), folder.string().c_str());
        return RenderExitInterrupted;
    }
    try {
        // Both temporary strings live until the call returns, so the pointer stays valid during
        // the write. Data and size come from separate calls, which have to give the same text.
        writeFileAtomically(folder / ChunkManifestName,
                            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(manifestText(manifest).data()),
                                                     manifestText(manifest).size()));
    } catch (const FileWriteFailure& failure) {
        throw RenderFailure(failure.what(),
                            isDiskFull(failure.what()) ? RenderFailure::Kind::Retryable : RenderFailure::Kind::Final);
    }
    // The manifest is in place by now, so an interrupted encoding leaves a folder that still
    // counts as a complete set of frames and sound.
    if (video && !encodeVideo(folder, plan, done, digits, options.videoFile, interrupted)) {
        std::fprintf(
            stderr,
            "velloran-tool: interrupted while encoding %s, which is not written; all %lld frames and their sound are in %s\n",
            options.videoFile.c_str(), static_cast<long long>(done), folder.string().c_str());
        return RenderExitInterrupted;
    }
    return 0;
}

}  // namespace

int runOfflineRender(const RenderOptions& options, const RenderInterrupt& interrupt, bool writeFiles,
                     const std::string& toolVersion) {
    try {
        return render(options, interrupt, writeFiles, toolVersion);
    } catch (const RenderFailure& failure) {
        std::fprintf(stderr, "velloran-tool: %s\n", failure.what());
        return failure.retryable() ? RenderExitRetry : 1;
    } catch (const FileWriteFailure& failure) {
        std::fprintf(stderr, "velloran-tool: %s\n", failure.what());
        return isDiskFull(failure.what()) ? RenderExitRetry : 1;
    } catch (const LoadError& error) {
        // loadProject turns its own LoadError into a RenderFailure, so one that arrives here comes
        // from another step.
        std::fprintf(stderr, "velloran-tool: cannot read %s: %s\n", options.project.c_str(), error.what());
    }
    return 1;
}

}  // namespace velloran
