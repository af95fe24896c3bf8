#include "audio/SamplePlayback.h"

#include <cstdint>
#include <mutex>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "audio/AudioState.h"
#include "platform/Installed.h"

namespace velloran {

namespace {

// The count and the volume change together under one short lock, so a sample starting while
// another ends never leaves the music at the wrong volume.
void duckMusic(AudioState& audioState) {
    std::lock_guard lock(audioState.duckingMutex);
    ++audioState.playingSamples;
    Mix_VolumeMusic(DuckedMusicVolume);
}

void endPlayback(AudioState& audioState, SamplePlayState& state) {
    std::lock_guard lock(audioState.duckingMutex);
    state.playing = false;
    if (--audioState.playingSamples <= 0) {
        audioState.playingSamples = 0;
        Mix_VolumeMusic(MIX_MAX_VOLUME);
    }
}

Uint32 endTimerFired(Uint32, void* param) {
    if (!isInstalled<AudioState>()) return 0;
    AudioState& audioState = audio();
    if (auto state = audioState.sampleEnds.take(reinterpret_cast<uintptr_t>(param))) endPlayback(audioState, *state);
    return 0;  // once
}

}  // namespace

bool startSamplePlayback(const std::shared_ptr<SamplePlayState>& state, Mix_Chunk* chunk, int32_t durationMs) {
    if (state->playing.exchange(true)) return false;
    AudioState& audioState = audio();
    duckMusic(audioState);
    if (chunk) Mix_PlayChannelTimed(-1, chunk, 0, -1);

    const uintptr_t key = audioState.sampleEnds.add(state);
    const auto delay = static_cast<Uint32>(durationMs > 0 ? durationMs : 0);
    if (SDL_AddTimer(delay, endTimerFired, reinterpret_cast<void*>(key)) == 0) {
        // No timer: end at once rather than stay marked for ever.
        if (auto pending = audioState.sampleEnds.take(key)) endPlayback(audioState, *pending);
    }
    return true;
}

}  // namespace velloran
