#pragma once
// The video of an offline render, encoded from its frame files and its sound by the ffmpeg
// program.

#include <cstdint>
#include <filesystem>
#include <string>

#include "output/RenderPlan.h"

namespace velloran {

// Throws RenderFailure, with what to install, when the ffmpeg program cannot be run.
void checkFfmpeg();

// Encodes the first `frames` of `folder`/frames/NNNNN.png with `folder`/audio.wav into an MP4
// video (H.264 and AAC) at `videoFile`, written under a temporary name and renamed once
// complete. Throws RenderFailure when ffmpeg fails or the file cannot be renamed.
void encodeVideo(const std::filesystem::path& folder, const FramePlan& plan, int64_t frames, const std::string& videoFile);

}  // namespace velloran
