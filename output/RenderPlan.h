#pragma once
// What `velloran-tool render` is asked to do and the frame arithmetic of an offline render. Pure:
// no SDL or GL, so the rules are tested directly.
//
// Frame k of a render shows the project at timeline time from + k / fps (beat = time * bpm / 60,
// the mapping of the editor's video-frame export). Frames run while their beat is not past the
// end beat, so a span whose end falls on a frame includes that frame.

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
};

// The arguments after "render". Throws RenderUsageError for anything it cannot take: an
// unknown option, a missing value, no --out, fps or size of 0, a malformed number.
RenderOptions parseRenderOptions(const std::vector<std::string>& args);

// The frames of a render and where each one sits in time.
struct FramePlan {
    double fromBeat = 0.0;
    double bpm = 120.0;
    int fps = 60;
    int64_t frameCount = 0;

    double beatOfFrame(int64_t frame) const;
    // Timeline time of frame `frame` as a mix frame index at `rate` frames per second.
    int64_t mixFrameOf(int64_t frame, int rate) const;
    // Mix frames of the sound that covers `frames` frames (frames / fps seconds).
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


// "00042.png": the file name of frame 42.
std::string frameFileName(int64_t frame);

// "frame 120 of 1772, 41.5 fps, 0:40 left"
std::string progressText(int64_t done, int64_t total, double seconds);

}  // namespace velloran
