#include "output/OfflineRender.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <span>
#include <thread>
#include <vector>

#include "output/FrameFiles.h"
#include "audio/AudioSample.h"
#include "audio/AudioState.h"
#include "audio/OfflineMix.h"
#include "persistence/LoadError.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "render/FrameTarget.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

extern char** environ;

namespace velloran {

namespace {

namespace fs = std::filesystem;

// Thrown for anything that ends the render early; the message is the one line the user sees.
class RenderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int MixRate = 44100;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted.store(true); }

// Runs `program` with `args`, its standard output and error going to /dev/null unless `showErrors`.
// Returns its exit status, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& args, bool showErrors) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!showErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- The GL side ------------------------------------------------------------------------------

// SDL with a hidden window that only holds the GL context, the mixer on the dummy audio driver
// (it decodes, it never plays) and the font engine.
class OfflineContext {
public:
    OfflineContext() {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0) {
            // No display at all: SDL's offscreen driver makes GL contexts through EGL.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0)
                throw RenderFailure(std::string("cannot start SDL: ") + SDL_GetError());
        }
        if (Mix_OpenAudio(MixRate, AUDIO_S16LSB, MixChannels, 1024) != 0)
            throw RenderFailure(std::string("cannot open the mixer: ") + Mix_GetError());
        Mix_QuerySpec(&shell().audioSpec.frequency, &shell().audioSpec.format, &shell().audioSpec.channels);
        if (shell().audioSpec.frequency != MixRate || shell().audioSpec.format != AUDIO_S16LSB ||
            shell().audioSpec.channels != MixChannels)
            throw RenderFailure("the mixer did not open as 44100 Hz 16-bit stereo");
        TTF_Init();

        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("velloran-tool render", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) throw RenderFailure(std::string("cannot create the GL window: ") + SDL_GetError());
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) throw RenderFailure(std::string("cannot create an OpenGL 3.2 context: ") + SDL_GetError());
        glewExperimental = GL_TRUE;
        const GLenum glew = glewInit();
        // Under the offscreen driver the context is EGL's: GLEW loads the GL functions, then
        // finds no X display for its GLX extensions, which the render does not use.
        if (glew != GLEW_OK && !(glew == GLEW_ERROR_NO_GLX_DISPLAY && glGenFramebuffers != nullptr))
            throw RenderFailure(std::string("cannot load the OpenGL functions (GLEW): ") +
                                reinterpret_cast<const char*>(glewGetErrorString(glew)));
        while (glGetError() != GL_NO_ERROR) {
        }
        shell().mainWindow = window_;
        shell().glContext = context_;
    }
    ~OfflineContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        Mix_CloseAudio();
        SDL_Quit();
    }
    OfflineContext(const OfflineContext&) = delete;
    OfflineContext& operator=(const OfflineContext&) = delete;

    // The largest width and height a framebuffer of this GL can have.
    static int sizeLimit() {
        GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        return std::min({texture, renderbuffer, viewport[0], viewport[1]});
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// --- Frames in flight -------------------------------------------------------------------------

// Frames in flight: each is drawn into a target of its own, and read back once the GL has
// finished it, while the next frame is being drawn. The GL thus always has a frame to draw: read
// straight after its draws, a frame would keep the GL idle until its read-back was done, and
// under a software GL the read of a frame still being drawn waits for all drawing queued.
class FramePipeline {
public:
    FramePipeline(int width, int height)
        : width_(width), height_(height), bytes_(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height)) {
        for (FrameTarget& target : targets_) {
            if (!target.reserve(width, height))
                throw RenderFailure("cannot make an offscreen framebuffer of " + std::to_string(width) + "x" +
                                    std::to_string(height) + " (out of GL memory?)");
        }
        targets_[0].begin(width, height, PlayerBackground);
    }
    ~FramePipeline() {
        for (GLsync fence : fences_)
            if (fence) glDeleteSync(fence);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Binds and clears the target `frame` is drawn into. The frame drawn there before is read
    // back first and handed to `encoder` (without an encoder it is only waited for).
    void beginFrame(int64_t frame, FrameEncoder* encoder) {
        const std::size_t slot = static_cast<std::size_t>(frame % Depth);
        collect(slot, encoder);
        targets_[slot].begin(width_, height_, PlayerBackground);
        frames_[slot] = frame;
    }
    // The frame begun last has all its draws.
    void endFrame(int64_t frame) {
        const std::size_t slot = static_cast<std::size_t>(frame % Depth);
        fences_[slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
    }

    // Reads every frame still in flight, in frame order.
    void drain(FrameEncoder* encoder) {
        std::vector<std::size_t> slots;
        for (std::size_t s = 0; s < Depth; ++s)
            if (frames_[s] >= 0) slots.push_back(s);
        std::sort(slots.begin(), slots.end(), [this](std::size_t a, std::size_t b) { return frames_[a] < frames_[b]; });
        for (std::size_t s : slots) collect(s, encoder);
    }

private:
    static constexpr std::size_t Depth = 2;

    void collect(std::size_t slot, FrameEncoder* encoder) {
        if (frames_[slot] < 0) return;
        if (GLsync fence = fences_[slot]) {
            GLenum waited = GL_TIMEOUT_EXPIRED;
            while (waited == GL_TIMEOUT_EXPIRED) waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
            glDeleteSync(fence);
            fences_[slot] = nullptr;
            if (waited == GL_WAIT_FAILED)
                throw RenderFailure("the GL failed while drawing frame " + std::to_string(frames_[slot]));
        }
        if (encoder) {
            std::vector<uint8_t> rows = encoder->takeBuffer();
            rows.resize(bytes_);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_[slot].framebuffer());
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // RGBA is the target's own layout: the GL copies it as it is, the encoder drops the alpha.
            glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            if (glGetError() != GL_NO_ERROR)
                throw RenderFailure("cannot read frame " + std::to_string(frames_[slot]) + " back from the GL");
            encoder->submit(frames_[slot], std::move(rows));
        }
        frames_[slot] = -1;
    }

    FrameTarget targets_[Depth];
    GLsync fences_[Depth] = {};
    int64_t frames_[Depth] = {-1, -1};
    int width_;
    int height_;
    std::size_t bytes_;
};

// --- Sound ------------------------------------------------------------------------------------

StereoPcm pcmOf(const Mix_Chunk* chunk) {
    if (!chunk || !chunk->abuf) return {};
    const std::size_t values = chunk->alen / sizeof(int16_t) / MixChannels * MixChannels;
    StereoPcm pcm(values);
    std::memcpy(pcm.data(), chunk->abuf, values * sizeof(int16_t));
    return pcm;
}

StereoPcm decodeSoundtrack(const ByteBuffer& music) {
    if (music.data.empty()) return {};
    SDL_RWops* stream = SDL_RWFromConstMem(music.data.data(), static_cast<int>(music.data.size()));
    Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
    if (!chunk) {
        std::fprintf(stderr, "velloran-tool: the soundtrack does not decode (%s); rendering without it\n", Mix_GetError());
        return {};
    }
    StereoPcm pcm = pcmOf(chunk);
    Mix_FreeChunk(chunk);
    return pcm;
}

// Where each sample's events are active, in beats, as the frame pass plays them: visible events
// at the top level, and through group events every member whose local span is active while the
// group event is (a group already being walked is not entered again).
using SampleSpans = std::map<AudioSample*, std::vector<std::pair<double, double>>>;

void collectSampleSpans(const Event& event, double shift, double low, double high,
                        std::vector<const EventGroup*>& path, SampleSpans& spans) {
    const double from = std::max(event.startBeat + shift, low);
    const double to = std::min(event.endBeat + shift, high);
    if (!(from < to)) return;
    if (event.type == AudioSampleEvent && event.audioSample) {
        spans[event.audioSample].emplace_back(from, to);
    } else if (event.type == GroupEvent && event.group && !event.group->events.empty()) {
        if (std::find(path.begin(), path.end(), event.group) != path.end()) return;
        path.push_back(event.group);
        const double memberShift = event.startBeat + shift - event.group->baseBeat();
        for (const Event* member : event.group->events)
            if (member) collectSampleSpans(*member, memberShift, from, to, path, spans);
        path.pop_back();
    }
}

OfflineMix projectMix(Demo& demo) {
    const double bpm = demo.tempo.bpm;
    OfflineMix mix(decodeSoundtrack(demo.music), mixFrameOfBeat(demo.tempo.beatOffset, bpm, MixRate));
    SampleSpans spans;
    std::vector<const EventGroup*> path;
    for (const auto& event : demo.events)
        if (event && event->visible) collectSampleSpans(*event, 0.0, -1e30, 1e30, path, spans);
    for (const auto& sample : demo.audioSamples) {
        const auto found = spans.find(sample.get());
        if (found == spans.end()) continue;
        std::vector<FrameSpan> frames;
        for (const auto& [from, to] : found->second)
            frames.push_back({mixFrameOfBeat(from, bpm, MixRate), mixFrameOfBeat(to, bpm, MixRate)});
        mix.addSample(pcmOf(sample->chunk()), frames);
    }
    return mix;
}

// --- The render -------------------------------------------------------------------------------

void checkFfmpeg() {
    if (runProgram({"ffmpeg", "-version"}, false) != 0)
        throw RenderFailure("--video needs the ffmpeg program, which was not found; install it (Debian: apt-get install ffmpeg)");
}

void encodeVideo(const fs::path& folder, const FramePlan& plan, int64_t frames, const std::string& videoFile) {
    const std::string partial = videoFile + ".part";
    const std::vector<std::string> command = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
        "-framerate", std::to_string(plan.fps), "-start_number", "0",
        "-i", (folder / "frames" / "%05d.png").string(), "-i", (folder / "audio.wav").string(),
        "-frames:v", std::to_string(frames),
        // H.264 in 4:2:0 needs an even width and height.
        "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-f", "mp4", partial};
    const int status = runProgram(command, true);
    if (status != 0) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw RenderFailure("ffmpeg could not encode " + videoFile + " (exit status " + std::to_string(status) + ")");
    }
    std::error_code error;
    fs::rename(partial, videoFile, error);
    if (error) throw RenderFailure("cannot write " + videoFile + ": " + error.message());
}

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

    const fs::path folder(options.outputFolder);
    const fs::path framesFolder = folder / "frames";
    std::error_code folderError;
    if (writeFiles) fs::create_directories(framesFolder, folderError);
    if (writeFiles && (folderError || !fs::is_directory(framesFolder)))
        throw RenderFailure("cannot create the output folder " + framesFolder.string() +
                            (folderError ? ": " + folderError.message() : std::string()));

    // The whole sound of the span at once, with one analyser block of lead-in for the first frame.
    const OfflineMix mix = projectMix(*demo);
    const int64_t spanStart = plan.mixFrameOf(0, MixRate);
    const int64_t leadIn = SpectrumAnalyser::FftSize;
    const StereoPcm sound = mix.mix(spanStart - leadIn, leadIn + FramePlan::mixFramesFor(plan.frameCount, plan.fps, MixRate));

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
        audioState.pictures.back() = soundPictureAt(sound, spanStart - leadIn, plan.mixFrameOf(done, MixRate));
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
    const int64_t soundFrames = FramePlan::mixFramesFor(done, plan.fps, MixRate);
    writeFileAtomically(folder / "audio.wav",
                        wavFileBytes(std::span<const int16_t>(sound).subspan(static_cast<std::size_t>(leadIn) * MixChannels,
                                                                             static_cast<std::size_t>(soundFrames) * MixChannels),
                                     MixRate));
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
