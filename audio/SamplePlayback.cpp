#include "audio/SamplePlayback.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "audio/AudioState.h"

namespace velloran {

namespace {

// Samples waiting for their end timer, keyed by the number handed to SDL's timer. The timer
// thread takes its entry out under the same lock the main thread put it in with, so the
// hand-over is ordered by our own lock rather than by SDL's internals.
class PendingEnds {
public:
    uintptr_t add(std::shared_ptr<SamplePlayState> state) {
        std::lock_guard lock(mutex_);
        const uintptr_t key = ++lastKey_;
        pending_.emplace(key, std::move(state));
        return key;
    }
    std::shared_ptr<SamplePlayState> take(uintptr_t key) {
        std::lock_guard lock(mutex_);
        auto found = pending_.find(key);
        if (found == pending_.end()) return nullptr;
        auto state = std::move(found->second);
        pending_.erase(found);
        return state;
    }

private:
    std::mutex mutex_;
    uintptr_t lastKey_ = 0;
    std::unordered_map<uintptr_t, std::shared_ptr<SamplePlayState>> pending_;
};

PendingEnds& pendingEnds() {
    static PendingEnds ends;
    return ends;
}

// The count and the volume change together under one short lock, so a sample starting while
// another ends never leaves the music at the wrong volume.
void duckMusic() {
    AudioState& audioState = audio();
    std::lock_guard lock(audioState.duckingMutex);
    ++audioState.playingSamples;
    Mix_VolumeMusic(DuckedMusicVolume);
}

void endPlayback(SamplePlayState& state) {
    AudioState& audioState = audio();
    std::lock_guard lock(audioState.duckingMutex);
    state.playing = false;
    if (--audioState.playingSamples <= 0) {
        audioState.playingSamples = 0;
        Mix_VolumeMusic(MIX_MAX_VOLUME);
    }
}

Uint32 endTimerFired(Uint32, void* param) {
    if (auto state = pendingEnds().take(reinterpret_cast<uintptr_t>(param))) endPlayback(*state);
    return 0;  // once
}

}  // namespace

bool startSamplePlayback(const std::shared_ptr<SamplePlayState>& state, Mix_Chunk* chunk, int32_t durationMs) {
    if (state->playing.exchange(true)) return false;
    duckMusic();
    if (chunk) Mix_PlayChannelTimed(-1, chunk, 0, -1);

    const uintptr_t key = pendingEnds().add(state);
    const auto delay = static_cast<Uint32>(durationMs > 0 ? durationMs : 0);
    if (SDL_AddTimer(delay, endTimerFired, reinterpret_cast<void*>(key)) == 0) {
        // No timer: end at once rather than stay marked for ever.
        if (auto pending = pendingEnds().take(key)) endPlayback(*pending);
    }
    return true;
}

}  // namespace velloran
