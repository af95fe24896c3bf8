#pragma once
// The video of an offline render, encoded from its frame files and its sound by the ffmpeg
// program.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "output/RenderPlan.h"

namespace velloran {

// Throws RenderFailure, with what to install, when the ffmpeg program cannot be run.
void checkFfmpeg();

// Encodes `frames` frames of `folder`/frames (from plan.firstFrame on, names of `digits` digits)
// with the whole of `folder`/audio.wav into an MP4 video (H.264 and AAC) at `videoFile`, written
// under a temporary name and renamed once complete. The sound is kept to its last sample, and
// the same frames and sound give the same file on every machine: the encoder's settings,
// thread count included, are fixed, never taken from the machine.
// Returns false, with no file left, when `stop` was set while ffmpeg ran (ffmpeg is asked to
// stop). Throws RenderFailure when ffmpeg fails or the file cannot be renamed.
bool encodeVideo(const std::filesystem::path& folder, const FramePlan& plan, int64_t frames, int digits,
                 const std::string& videoFile, const std::atomic<bool>& stop);

// The threads the H.264 encoder always uses: its output depends on their number.
inline constexpr int VideoEncoderThreads = 4;

}  // namespace velloran
