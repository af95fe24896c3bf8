#pragma once
// Which samples are sounding: each started sample is marked playing until its own end timer
// fires on SDL's timer thread, and the soundtrack stays ducked while any sample is marked.

#include <atomic>
#include <cstdint>
#include <memory>

struct Mix_Chunk;

namespace velloran {

// The soundtrack's volume (of 128) while any sample sounds.
inline constexpr int DuckedMusicVolume = 100;

// Shared between a sample and its pending end timer, which may fire after the sample is gone.
struct SamplePlayState {
    std::atomic<bool> playing{false};
};

// Unless `state` is already playing: marks it, ducks the soundtrack, plays `chunk` once on the
// first free channel (a null chunk plays nothing) and ends the mark after `durationMs`.
// Returns false when it was already playing.
bool startSamplePlayback(const std::shared_ptr<SamplePlayState>& state, Mix_Chunk* chunk, int32_t durationMs);

struct AudioState;
// `audio` is ending: the end timers of the samples it started end nothing when they fire.
void forgetSampleEnds(const AudioState& audio);

}  // namespace velloran
