#include "output/VideoFile.h"

#include <system_error>
#include <vector>

#include "output/RenderFailure.h"
#include "platform/Platform.h"
#include "platform/Process.h"

namespace velloran {

namespace {

namespace fs = std::filesystem;

int runProgram(const std::vector<std::string>& args, bool showErrors) { return platform::runProcess(args, showErrors); }

}  // namespace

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
        fs::remove(platform::utf8Path(partial), ignored);
        throw RenderFailure("ffmpeg could not encode " + videoFile + " (exit status " + std::to_string(status) + ")");
    }
    std::error_code error;
    fs::rename(platform::utf8Path(partial), platform::utf8Path(videoFile), error);
    if (error) throw RenderFailure("cannot write " + videoFile + ": " + error.message());
}

}  // namespace velloran
