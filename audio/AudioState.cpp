#include "audio/AudioState.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "audio/SamplePlayback.h"
#include "audio/SoundAnalysis.h"
#include "platform/Installed.h"

namespace velloran {

AudioState::~AudioState() {
    forgetSampleEnds(*this);  // a sample's end timer that fires later finds nothing to end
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
