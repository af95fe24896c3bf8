#pragma once
// The analyser on the audio thread and the main thread's view of its results.

#include <cstdint>

#include "audio/SpectrumAnalyser.h"

namespace velloran {

// The analyser as a mixer effect whose user data is the AudioState it feeds (the channel is
// ignored): analyses the block, scales it by the output volume, publishes the results and
// appends the block to the export file. Runs on the audio thread; never allocates or waits.
void analyseBlock(int channel, void* block, int byteLength, void* audioState);

// Registers the analyser on the mixer's post-mix stage unless it is already there, or unless
// a capture device feeds it (two feeders would run it on two threads at once).
void attachAnalyserToMix();
// Removes it from the post-mix stage; once this returns, the mixer no longer calls it.
void detachAnalyserFromMix();

// Main thread, once per frame before the sound texture is uploaded: switches to the newest
// whole analysed block and returns it.
const SoundPicture& refreshSoundPicture();
// Main thread: the block taken by the last refresh.
const SoundPicture& currentSoundPicture();

// The `sound` uniform for this frame (from the block taken by the last refresh).
int soundLevel();
// Byte length of that block, shown by the editor.
int64_t soundBlockBytes();

}  // namespace velloran
