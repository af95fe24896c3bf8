#pragma once
// `velloran-tool join`: the chunks of one render, rendered apart (on the tasks of a job array),
// made into the folder one render of the whole gives: every frame under its own number, one
// audio.wav, the note of a finished render and, when asked, the video, encoded once. No GL.

#include <filesystem>
#include <string>
#include <vector>

#include "output/ChunkManifest.h"
#include "output/RenderInterrupt.h"

namespace velloran {

// The note a finished render left in `folder`. Throws std::runtime_error when there is none or
// it cannot be read.
ChunkManifest readChunkManifest(const std::filesystem::path& folder);

struct JoinOptions {
    std::vector<std::string> chunks;
    std::string outputFolder;
    std::string videoFile;  // empty: no video
};

// The arguments after "join"; throws RenderUsageError (output/RenderPlan.h).
JoinOptions parseJoinOptions(const std::vector<std::string>& args);

// Runs the join and returns the exit code: 0 when done; 1 with one line on standard error when
// the chunks do not make one render (mixed, missing, overlapping, incomplete) or a file cannot
// be written (75 when the disk is full); 130 when `interrupt` was requested during the video's
// encode. The frames are hard links to the chunks' files where the file system allows, else
// copies.
int runChunkJoin(const JoinOptions& options, const RenderInterrupt& interrupt);

}  // namespace velloran
