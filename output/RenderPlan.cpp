/*
 * Holds the arithmetic and option parsing of a render, without drawing or touching files. The
 * command line becomes RenderOptions, a span of beats becomes a FramePlan, and a chunk is a
 * narrower plan with the same start beat and numbering. Beats and sound positions are worked out
 * from the frame number each time, so a chunk gets the same values as the whole render. Input that
 * cannot be used is refused with RenderUsageError.
 */
#include "output/RenderPlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace velloran {

namespace {

// The whole text must be the number; from_chars accepts no leading space or plus sign, and a value
// too large for the type is an error.
bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end;
}

bool parseCount(const std::string& text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end;
}

bool parseBeat(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan", which are no beats.
    return error == std::errc() && at == end && std::isfinite(value);
}

}  // namespace

RenderOptions parseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    bool projectGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like, so a negative beat as in "--from -4"
        // works, and steps `i` past it.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw RenderUsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--out") {
            options.outputFolder = value();
            if (options.outputFolder.empty()) throw RenderUsageError("--out needs a folder name");
        } else if (arg == "--fps") {
            const std::string& text = value();
            if (!parseInt(text, options.fps) || options.fps < 1)
                throw RenderUsageError("--fps takes a whole number of frames per second, at least 1 (got \"" + text +
                                       "\")");
        } else if (arg == "--size") {
            const std::string& text = value();
            const auto x = text.find('x');
            // Splits at the first x. In "1920x1080x2" the second part is "1080x2", which is no
            // whole number, so the size is refused.
            if (x == std::string::npos || !parseInt(text.substr(0, x), options.width) ||
                !parseInt(text.substr(x + 1), options.height) || options.width < 1 || options.height < 1)
                throw RenderUsageError("--size takes WIDTHxHEIGHT in pixels, each at least 1 (got \"" + text + "\")");
        } else if (arg == "--from" || arg == "--to") {
            const std::string& text = value();
            double beat = 0.0;
            if (!parseBeat(text, beat)) throw RenderUsageError(arg + " takes a beat number (got \"" + text + "\")");
            (arg == "--from" ? options.fromBeat : options.toBeat) = beat;
        } else if (arg == "--video") {
            options.videoFile = value();
            if (options.videoFile.empty()) throw RenderUsageError("--video needs a file name");
        } else if (arg == "--first-frame" || arg == "--frame-count") {
            const std::string& text = value();
            int64_t number = 0;
            const bool first = arg == "--first-frame";
            if (!parseCount(text, number) || number < (first ? 0 : 1) || number > MaxFrames)
                throw RenderUsageError(arg + " takes a whole number of frames, " + (first ? "0" : "1") +
                                       " to 10^12 (got \"" + text + "\")");
            (first ? options.firstFrame : options.frameCount) = number;
        } else if (arg == "--ignore-build-errors") {
            options.ignoreBuildErrors = true;
        } else if (arg == "--count-frames") {
            // A lone "-" is not an option and falls through to the project name.
            options.countFrames = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw RenderUsageError("unknown option " + arg + " (see velloran-tool --help)");
        } else if (projectGiven) {
            throw RenderUsageError("only one project can be rendered at a time (got \"" + options.project +
                                   "\" and \"" + arg + "\")");
        } else {
            options.project = arg;
            projectGiven = true;
        }
    }
    if (options.firstFrame.has_value() != options.frameCount.has_value())
        throw RenderUsageError("--first-frame and --frame-count go together");
    if (options.firstFrame && (options.fromBeat || options.toBeat))
        throw RenderUsageError(
            "a chunk (--first-frame, --frame-count) counts frames from beat 0 and takes no --from or --to");
    if (options.outputFolder.empty() && !options.countFrames) throw RenderUsageError("render needs --out FOLDER");
    return options;
}

// At 120 bpm and 60 fps, frame 90 is 1.5 seconds, or 3 beats, after the start. Nothing is summed
// from frame to frame, so no rounding builds up.
double FramePlan::beatOfFrame(int64_t frame) const { return fromBeat + static_cast<double>(frame) / fps * bpm / 60.0; }

int64_t FramePlan::mixFrameOf(int64_t frame, int rate) const {
    int64_t at = 0;
    // The start beat and the frame offset are rounded separately and then added, so the distance
    // between two frames does not depend on the start beat.
    if (__builtin_add_overflow(mixFrameOfBeat(fromBeat, bpm, rate), mixFramesFor(frame, fps, rate), &at))
        throw RenderUsageError("frame " + std::to_string(frame) + " lies beyond the sound's reach");
    return at;
}

int64_t FramePlan::mixFramesFor(int64_t frames, int fps, int rate) {
    int64_t product = 0;
    if (fps < 1 || __builtin_mul_overflow(frames, static_cast<int64_t>(rate), &product))
        throw RenderUsageError("frame " + std::to_string(frames) + " lies beyond the sound's reach");
    // Floor, also below 0.
    const int64_t quotient = product / fps;
    // Integer division rounds toward zero, so a negative remainder takes one off. Frame -1 at 24
    // fps and 44100 Hz is -1837.5, which divides to -1837 and becomes -1838.
    return quotient - (product % fps < 0 ? 1 : 0);
}

FramePlan planFrames(double fromBeat, double toBeat, double bpm, int fps) {
    FramePlan plan{fromBeat, bpm, fps, 0, 0};
    // The plan returned here has zero frames, which callers have to check. The negated comparisons
    // let NaN end here too.
    if (!(bpm > 0.0) || fps < 1 || !(toBeat >= fromBeat)) return plan;
    // Frames a hair past a whole number are rounding, not a frame short of the end.
    const double frames = (toBeat - fromBeat) * 60.0 / bpm * fps;
    // The start as a frame count too: every frame's time and mix frame come from it.
    const double startFrames = std::abs(fromBeat) * 60.0 / bpm * fps;
    // Checked before the cast below, which needs a value that fits. The start is measured by its
    // distance from beat 0, so one far below 0 is refused as well.
    if (!(frames < static_cast<double>(MaxRenderFrames)) || !(startFrames < static_cast<double>(MaxRenderFrames))) {
        char text[192];
        std::snprintf(text, sizeof text, "the span from beat %g to beat %g at %g bpm lies beyond frame %lld", fromBeat,
                      toBeat, bpm, static_cast<long long>(MaxRenderFrames));
        throw RenderUsageError(text);
    }
    // Both ends count: beats 0 to 8 at 120 bpm and 60 fps are 240 steps and 241 frames, the last
    // one on the end beat. The small addend turns 239.9999999999 into 240 before rounding down.
    plan.frameCount = static_cast<int64_t>(std::floor(frames + 1e-9)) + 1;
    return plan;
}

FramePlan planChunk(const FramePlan& whole, int64_t first, int64_t count) {
    if (first < whole.firstFrame || first >= whole.endFrame())
        throw RenderUsageError("--first-frame " + std::to_string(first) + " lies past the last frame of the demo (" +
                               std::to_string(whole.endFrame() - 1) + " at " + std::to_string(whole.fps) + " fps)");
    FramePlan chunk = whole;
    chunk.firstFrame = first;
    // Shortens a chunk that reaches past the end: from frame 200 of 241, a count of 100 becomes
    // 41. Comparing with the rest avoids adding `first` and `count`, which could overflow.
    chunk.frameCount = std::min(count, whole.endFrame() - first);
    return chunk;
}

int64_t mixFrameOfBeat(double beat, double bpm, int rate) {
    // Saturated far outside any render, so that no later sum of frame counts can overflow.
    constexpr double Limit = 4.0e18;
    const double frame = beat * 60.0 / bpm * rate;
    if (std::isnan(frame)) return 0;
    // Two values at the limit add up to 8e18, which still fits a signed 64-bit integer.
    return std::llround(std::clamp(frame, -Limit, Limit));
}

// At least five digits, more when the last frame needs them, so names of one width sort in frame
// order.
int frameNameDigits(int64_t lastFrame) {
    int digits = 1;
    for (int64_t rest = lastFrame; rest >= 10; rest /= 10) ++digits;
    return std::max(5, digits);
}

std::string frameFileName(int64_t frame, int digits) {
    char name[48];
    std::snprintf(name, sizeof name, "%0*lld.png", digits, static_cast<long long>(frame));
    return name;
}

std::string progressText(int64_t done, int64_t total, double seconds) {
    // The mean rate since the start. It is 0 before a frame is done or time has passed, and then
    // no estimate is shown.
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    char text[96];
    if (rate > 0.0) {
        // With 300 of 900 frames done in 10 seconds, the rate is 30 and 20 seconds remain, shown
        // as 0:20. Minutes run on past 59, so 3725 seconds are 62:05.
        const auto left = static_cast<long long>(std::llround(static_cast<double>(total - done) / rate));
        std::snprintf(text, sizeof text, "frame %lld of %lld, %.1f fps, %lld:%02lld left", static_cast<long long>(done),
                      static_cast<long long>(total), rate, left / 60, left % 60);
    } else {
        std::snprintf(text, sizeof text, "frame %lld of %lld", static_cast<long long>(done),
                      static_cast<long long>(total));
    }
    return text;
}

}  // namespace velloran
