#include "audio/AudioState.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "audio/SamplePlayback.h"
#include "audio/SoundAnalysis.h"
#include "platform/Installed.h"

namespace velloran {

uintptr_t PendingSampleEnds::add(std::shared_ptr<SamplePlayState> state) {
    static std::atomic<uintptr_t> lastKey{0};
    const uintptr_t key = lastKey.fetch_add(1) + 1;
    std::lock_guard lock(mutex_);
    pending_.emplace(key, std::move(state));
    return key;
}

std::shared_ptr<SamplePlayState> PendingSampleEnds::take(uintptr_t key) {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(key);
    if (found == pending_.end()) return nullptr;
    auto state = std::move(found->second);
    pending_.erase(found);
    return state;
}

AudioState::~AudioState() {
    if (captureDevice != 0) {
        SDL_PauseAudioDevice(captureDevice, 1);
        SDL_CloseAudioDevice(captureDevice);  // waits for a running callback
    }
    if (analyserOnMix) Mix_UnregisterEffect(MIX_CHANNEL_POST, analyseBlock);  // so does this
    if (music) Mix_FreeMusic(music);
    if (std::FILE* file = exportFile.remove()) std::fclose(file);
    std::lock_guard lock(duckingMutex);
    if (playingSamples > 0) Mix_VolumeMusic(MIX_MAX_VOLUME);
}

AudioState& audio() { return installed<AudioState>(); }

}  // namespace velloran
