#include "audio/SamplePlayback.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "audio/AudioState.h"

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

// Samples waiting for their end timer, keyed by the number handed to SDL's timer. SDL's timer
// thread belongs to the process and a timer may fire after the run state that started it has
// ended (a test's), so the table is the process's too: the timer thread takes its entry out
// under the same lock the main thread put it in with (an order our own lock gives rather than
// SDL's internals), and an ending audio state takes its entries out first.
class PendingSampleEnds {
public:
    uintptr_t add(std::shared_ptr<SamplePlayState> state, AudioState& owner) {
        std::lock_guard lock(mutex_);
        const uintptr_t key = ++lastKey_;
        pending_.emplace(key, Entry{std::move(state), &owner});
        return key;
    }

    // Ends the entry's playback, if it is still there, while holding the lock, so its audio
    // state cannot end meanwhile.
    void end(uintptr_t key) {
        std::lock_guard lock(mutex_);
        auto found = pending_.find(key);
        if (found == pending_.end()) return;
        endPlayback(*found->second.owner, *found->second.state);
        pending_.erase(found);
    }

    void forget(const AudioState& owner) {
        std::lock_guard lock(mutex_);
        std::erase_if(pending_, [&owner](const auto& entry) { return entry.second.owner == &owner; });
    }

private:
    struct Entry {
        std::shared_ptr<SamplePlayState> state;
        AudioState* owner;
    };
    std::mutex mutex_;
    uintptr_t lastKey_ = 0;
    std::unordered_map<uintptr_t, Entry> pending_;
};

PendingSampleEnds& pendingSampleEnds() {
    static PendingSampleEnds* ends = new PendingSampleEnds;  // never destroyed: a timer may fire during exit
    return *ends;
}

Uint32 endTimerFired(Uint32, void* param) {
    pendingSampleEnds().end(reinterpret_cast<uintptr_t>(param));
    return 0;  // once
}

}  // namespace

bool startSamplePlayback(const std::shared_ptr<SamplePlayState>& state, Mix_Chunk* chunk, int32_t durationMs) {
    if (state->playing.exchange(true)) return false;
    AudioState& audioState = audio();
    duckMusic(audioState);
    if (chunk) Mix_PlayChannelTimed(-1, chunk, 0, -1);

    const uintptr_t key = pendingSampleEnds().add(state, audioState);
    const auto delay = static_cast<Uint32>(durationMs > 0 ? durationMs : 0);
    if (SDL_AddTimer(delay, endTimerFired, reinterpret_cast<void*>(key)) == 0) {
        pendingSampleEnds().end(key);  // no timer: end at once rather than stay marked for ever
    }
    return true;
}

void forgetSampleEnds(const AudioState& audio) { pendingSampleEnds().forget(audio); }

}  // namespace velloran
