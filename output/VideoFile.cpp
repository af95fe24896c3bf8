#include "output/VideoFile.h"

#include <system_error>
#include <thread>
#include <vector>

#include "output/RenderFailure.h"
#include "platform/Platform.h"
#include "platform/Process.h"

namespace velloran {

namespace {

namespace fs = std::filesystem;

int runProgram(const std::vector<std::string>& args, bool showErrors, const std::atomic<bool>* stop = nullptr) {
    return platform::runProcess(args, showErrors, stop);
}

}  // namespace

void checkFfmpeg() {
    if (runProgram({"ffmpeg", "-version"}, false) != 0)
        throw RenderFailure(
            "--video needs the ffmpeg program, which was not found; install it (Debian: apt-get install ffmpeg)");
}

bool encodeVideo(const fs::path& folder, const FramePlan& plan, int64_t frames, int digits,
                 const std::string& videoFile, const std::atomic<bool>& stop) {
    const std::string partial = videoFile + ".part";
    const std::string pattern = "%0" + std::to_string(digits) + "d.png";
    const std::vector<std::string> command = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-framerate", std::to_string(plan.fps),
        "-start_number", std::to_string(plan.firstFrame), "-i", (folder / "frames" / pattern).string(), "-i",
        (folder / "audio.wav").string(), "-map", "0:v", "-map", "1:a",
        // The picture stops after its frames by a filter: an output limit (-frames:v) would close
        // the sound stream with it, before the sound's end. H.264 in 4:2:0 needs an even width and
        // height; the conversion to it is the exact one, not the fastest this processor has.
        "-vf",
        "trim=end_frame=" + std::to_string(frames) +
            ",pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=flags=bitexact+accurate_rnd+full_chroma_int,format=yuv420p",
        "-c:v", "libx264", "-threads", std::to_string(VideoEncoderThreads), "-c:a", "aac", "-fflags", "+bitexact",
        "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-f", "mp4", partial};
    const int status = runProgram(command, true, &stop);
    if (stop.load() || status != 0) {
        std::error_code ignored;
        fs::remove(platform::utf8Path(partial), ignored);
        if (stop.load()) return false;
        throw RenderFailure("ffmpeg could not encode " + videoFile + " (exit status " + std::to_string(status) + ")");
    }
    std::error_code error;
    fs::rename(platform::utf8Path(partial), platform::utf8Path(videoFile), error);
    if (error) throw RenderFailure("cannot write " + videoFile + ": " + error.message());
    return true;
}

}  // namespace velloran
