#include "audio/SamplePlayback.h"

#include <mutex>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "audio/AudioState.h"

namespace velloran {

namespace {

// Handed to SDL's timer thread with the timer; the callback owns and deletes it.
struct EndTicket {
    std::shared_ptr<SamplePlayState> state;
};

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
    std::unique_ptr<EndTicket> ticket(static_cast<EndTicket*>(param));
    endPlayback(*ticket->state);
    return 0;  // once
}

}  // namespace

bool startSamplePlayback(const std::shared_ptr<SamplePlayState>& state, Mix_Chunk* chunk, int32_t durationMs) {
    if (state->playing.exchange(true)) return false;
    duckMusic();
    if (chunk) Mix_PlayChannelTimed(-1, chunk, 0, -1);

    auto ticket = std::make_unique<EndTicket>(EndTicket{state});
    const auto delay = static_cast<Uint32>(durationMs > 0 ? durationMs : 0);
    if (SDL_AddTimer(delay, endTimerFired, ticket.get()) != 0) {
        ticket.release();  // now owned by the timer callback
    } else {
        endPlayback(*state);  // no timer: end at once rather than stay marked for ever
    }
    return true;
}

}  // namespace velloran
