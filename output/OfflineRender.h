#pragma once
// The offline render of `velloran-tool render`: the project drawn frame by frame into an
// offscreen framebuffer of the chosen size (a hidden window only holds the GL context), each
// frame written as DIR/frames/NNNNN.png, the sound mixed into DIR/audio.wav, and optionally
// both encoded into a video by the ffmpeg program.
//
// The sound is computed, never played: the soundtrack and the samples are decoded through the
// mixer (opened on SDL's dummy audio driver) and mixed by audio/OfflineMix, and every frame
// gets the sound picture the analyser makes of that mix at the frame's time. So a render is
// the same on every run.
//
// Two frames are in flight, each in a framebuffer of its own: a frame is read back once the GL
// has finished it, while the GL draws the next, and encoded on worker threads, so the GL never
// waits for a read-back or an encoder. Files are written under a temporary name and renamed
// once complete.
//
// Its parts: OfflineContext (the GL context and the mixer), FramePipeline (the frames in flight
// and their read-back), FrameFiles (the files and the encoders' pool), OfflineSound (the mix)
// and VideoFile (ffmpeg).

#include "output/RenderInterrupt.h"
#include "output/RenderPlan.h"

namespace velloran {

// Exit codes a scheduler can act on, besides 0 (done) and 1 (a failure another try would meet
// again: a damaged project, a program that does not build, bad options).
inline constexpr int RenderExitRetry = 75;         // the machine failed: no GL, a GL fault, a full disk
inline constexpr int RenderExitInterrupted = 130;  // Ctrl+C or SIGTERM

// Runs the render and returns the exit code: 0 when done; 1 or RenderExitRetry for a failure
// (one line on standard error); RenderExitInterrupted when `interrupt` was requested (by Ctrl+C
// or SIGTERM through its handler) while frames were drawn or the video encoded (the frames
// written so far and the sound that goes with them stay; an unfinished video does not).
// The folder gets ChunkManifestName once its frames and sound are all written; a rerun that
// finds it, for the same project and options, with every frame there, does nothing.
// `toolVersion` goes into that note.
// With `writeFiles` false the same frames are drawn (and finished) without being read back,
// and nothing is written: the peer the render's throughput is measured against.
int runOfflineRender(const RenderOptions& options, const RenderInterrupt& interrupt, bool writeFiles = true,
                     const std::string& toolVersion = "");

}  // namespace velloran
