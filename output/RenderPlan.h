#pragma once
// What `velloran-tool render` is asked to do and the frame arithmetic of an offline render. Pure:
// no SDL or GL, so the rules are tested directly.
//
// Frame k of a render shows the project at timeline time from + k / fps (beat = time * bpm / 60,
// the mapping of the editor's video-frame export). Frames run while their beat is not past the
// end beat, so a span whose end falls on a frame includes that frame.
//
// A chunk (--first-frame A --frame-count N) is frames A .. A + N - 1 of the render from beat 0,
// named by those global numbers, and its sound the samples from floor(A * rate / fps) up to
// floor((A + N) * rate / fps): chunks that follow each other neither repeat nor skip a frame or
// a sample, so together they are that one render. All frame and sample arithmetic is in 64-bit
// integers, and the counts are bounded (MaxFrames) so that no product of it overflows.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velloran {

// A command line the render cannot run with; the message is one line for the user.
class RenderUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderOptions {
    std::string project = "content.dat.json";
    std::string outputFolder;
    int fps = 60;
    int width = 1920;
    int height = 1080;
    std::optional<double> fromBeat;  // default 0
    std::optional<double> toBeat;    // default the project's end beat
    std::string videoFile;           // empty: no video
    // A chunk: frames numbered from beat 0; given together, and never with --from or --to.
    std::optional<int64_t> firstFrame;
    std::optional<int64_t> frameCount;
    // Renders even when some programs do not build (each is named on standard error).
    bool ignoreBuildErrors = false;
    // Prints the number of frames of the whole render and stops (for scripts that split it).
    bool countFrames = false;
    // A folder that already holds this render, finished, is left as it is (a rerun of a chunk).
    bool reuseFinished = true;
};

// The most frames a render or a chunk may reach: 10^12 frames keep every frame's sample index
// (frame * 44100, and the sound picture's lead-in) far inside 64 bits.
inline constexpr int64_t MaxFrames = 1'000'000'000'000;

// The arguments after "render". Throws RenderUsageError for anything it cannot take: an
// unknown option, a missing value, no --out, fps or size of 0, a malformed number.
RenderOptions parseRenderOptions(const std::vector<std::string>& args);

// The frames of a render and where each one sits in time. Frames are numbered from `fromBeat`;
// the render holds `firstFrame` .. `firstFrame + frameCount - 1` of them.
struct FramePlan {
    double fromBeat = 0.0;
    double bpm = 120.0;
    int fps = 60;
    int64_t frameCount = 0;
    int64_t firstFrame = 0;

    int64_t endFrame() const { return firstFrame + frameCount; }
    double beatOfFrame(int64_t frame) const;
    // Timeline time of frame `frame` as a mix frame index at `rate` frames per second: the first
    // sample of that frame's sound.
    int64_t mixFrameOf(int64_t frame, int rate) const;
    // floor(frames * rate / fps): where the sound of frame `frames` starts after that of frame 0.
    static int64_t mixFramesFor(int64_t frames, int fps, int rate);
};

// A render never passes this frame (about 414 days at 60 fps), so that the frame, time and
// sample arithmetic derived from frame numbers stays exact and far inside 64 bits.
inline constexpr int64_t MaxRenderFrames = int64_t{1} << 31;

// The frames from `fromBeat` to `toBeat`; none when the end lies before the start, or when the
// tempo or frame rate is not positive. Throws RenderUsageError when the span's start or length
// passes MaxRenderFrames (a tempo of 1e-45, a beat of 1e30).
FramePlan planFrames(double fromBeat, double toBeat, double bpm, int fps);

// Mix frame of a beat on the timeline at `rate` (beat 0 is mix frame 0), saturated at about
// ±4e18 for beats no render reaches.
int64_t mixFrameOfBeat(double beat, double bpm, int rate);

// Frames `first` .. `first + count - 1` of `whole` (a plan from beat 0), cut at its end. Throws
// RenderUsageError when `first` lies at or past the end.
FramePlan planChunk(const FramePlan& whole, int64_t first, int64_t count);

// Digits in the names of frames up to `lastFrame`: 5, or more once the numbers need them, so
// the names of one render always sort in frame order.
int frameNameDigits(int64_t lastFrame);
// "00042.png": the file name of frame 42 with `digits` digits.
std::string frameFileName(int64_t frame, int digits = 5);

// "frame 120 of 1772, 41.5 fps, 0:40 left"
std::string progressText(int64_t done, int64_t total, double seconds);

}  // namespace velloran
