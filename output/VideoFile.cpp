#include "output/VideoFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

#include "output/RenderFailure.h"

extern char** environ;

namespace velloran {

namespace {

namespace fs = std::filesystem;

// Runs `program` with `args`, its standard output and error going to /dev/null unless `showErrors`.
// Returns its exit status, or -1 when it could not be started. Once `stop` is set the program
// gets SIGINT (a terminal's Ctrl+C reaches it by itself; a SIGTERM sent to this process alone
// does not).
int runProgram(const std::vector<std::string>& args, bool showErrors, const std::atomic<bool>* stop = nullptr) {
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
    bool asked = false;
    for (;;) {
        const pid_t done = waitpid(child, &status, stop ? WNOHANG : 0);
        if (done == child) break;
        if (done < 0 && errno != EINTR) return -1;
        if (stop && stop->load() && !asked) {
            ::kill(child, SIGINT);
            asked = true;
        }
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void checkFfmpeg() {
    if (runProgram({"ffmpeg", "-version"}, false) != 0)
        throw RenderFailure("--video needs the ffmpeg program, which was not found; install it (Debian: apt-get install ffmpeg)");
}

bool encodeVideo(const fs::path& folder, const FramePlan& plan, int64_t frames, int digits, const std::string& videoFile,
                 const std::atomic<bool>& stop) {
    const std::string partial = videoFile + ".part";
    const std::string pattern = "%0" + std::to_string(digits) + "d.png";
    const std::vector<std::string> command = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-framerate", std::to_string(plan.fps), "-start_number", std::to_string(plan.firstFrame),
        "-i", (folder / "frames" / pattern).string(), "-i", (folder / "audio.wav").string(), "-map", "0:v", "-map", "1:a",
        // The picture stops after its frames by a filter: an output limit (-frames:v) would close
        // the sound stream with it, before the sound's end. H.264 in 4:2:0 needs an even width and
        // height; the conversion to it is the exact one, not the fastest this processor has.
        "-vf", "trim=end_frame=" + std::to_string(frames) +
                   ",pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=flags=bitexact+accurate_rnd+full_chroma_int,format=yuv420p",
        "-c:v", "libx264", "-threads", std::to_string(VideoEncoderThreads), "-c:a", "aac",
        "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-f", "mp4", partial};
    const int status = runProgram(command, true, &stop);
    if (stop.load() || status != 0) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        if (stop.load()) return false;
        throw RenderFailure("ffmpeg could not encode " + videoFile + " (exit status " + std::to_string(status) + ")");
    }
    std::error_code error;
    fs::rename(partial, videoFile, error);
    if (error) throw RenderFailure("cannot write " + videoFile + ": " + error.message());
    return true;
}

}  // namespace velloran
