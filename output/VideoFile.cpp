/*
 * Runs ffmpeg as a child process and turns its exit status into success or a RenderFailure. The
 * check is meant for before the render; encoding needs the frame files and audio.wav complete on
 * disk, and puts its result in place by renaming.
 */
#include "output/VideoFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "output/RenderFailure.h"

extern char** environ;

namespace velloran {

namespace {

namespace fs = std::filesystem;

// Runs `program` with `args`, its standard output and error going to /dev/null unless `showErrors`.
// Returns its exit status, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& args, bool showErrors) {
    // The pointers borrow the strings in `args`, which outlive the spawn; the closing null marks
    // the end of the list.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input to read, ffmpeg cannot wait on the terminal or take keys from it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!showErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Searches PATH and starts no shell, so spaces in file names need no quoting. Failure comes
    // back as the return value, not in errno.
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means wait again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void checkFfmpeg() {
    if (runProgram({"ffmpeg", "-version"}, false) != 0)
        throw RenderFailure("--video needs the ffmpeg program, which was not found; install it (Debian: apt-get install ffmpeg)");
}

void encodeVideo(const fs::path& folder, const FramePlan& plan, int64_t frames, const std::string& videoFile) {
    // Beside the final file, so the rename stays within one folder. The ending ".part" tells
    // ffmpeg no format, hence the explicit "-f mp4".
    const std::string partial = videoFile + ".part";
    // "-frames:v" keeps out higher-numbered frames left in the folder by a longer render. The pad
    // rounds sizes up: 7x5 becomes 8x6.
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
        // Its own error is dropped so that the encoding failure is the one reported.
        fs::remove(partial, ignored);
        throw RenderFailure("ffmpeg could not encode " + videoFile + " (exit status " + std::to_string(status) + ")");
    }
    std::error_code error;
    fs::rename(partial, videoFile, error);
    if (error) throw RenderFailure("cannot write " + videoFile + ": " + error.message());
}

}  // namespace velloran
