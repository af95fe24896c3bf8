/*
 * Feeds each audio block through the spectrum analyser and hands the resulting picture to the main
 * thread through a triple buffer. The audio thread fills and publishes slots, while the main
 * thread switches slots only in refreshSoundPicture, so the other readers see one and the same
 * block until the next refresh.
 */
#include "audio/SoundAnalysis.h"

#include <SDL2/SDL_mixer.h>

#include "audio/AudioState.h"

namespace velloran {

void analyseBlock(int, void* block, int byteLength, void* audioState) {
    AudioState& state = *static_cast<AudioState*>(audioState);
    if (!block || byteLength <= 0) return;
    const auto length = static_cast<std::size_t>(byteLength);
    auto* bytes = static_cast<uint8_t*>(block);
    state.analyser.analyseBlock(bytes, length, state.musicVolume.load(std::memory_order_relaxed));
    // Copied whole, because the slot that publish hands back holds an older picture.
    state.pictures.back() = state.analyser.picture();
    state.pictures.publish();
    state.analysedBlocks.fetch_add(1, std::memory_order_relaxed);
    // The analyser has scaled the bytes in place by now, so the export gets them at output volume.
    state.exportFile.append(bytes, length);
}

void attachAnalyserToMix() {
    AudioState& state = audio();
    if (state.analyserOnMix || state.captureSelection >= 0) return;
    // Registration returns 0 on failure; the flag then stays false and a later call tries again.
    if (Mix_RegisterEffect(MIX_CHANNEL_POST, analyseBlock, nullptr, &state) != 0) state.analyserOnMix = true;
}

void detachAnalyserFromMix() {
    AudioState& state = audio();
    if (!state.analyserOnMix) return;
    Mix_UnregisterEffect(MIX_CHANNEL_POST, analyseBlock);
    state.analyserOnMix = false;
}

const SoundPicture& refreshSoundPicture() {
    audio().pictures.acquire();
    return audio().pictures.front();
}

const SoundPicture& currentSoundPicture() { return audio().pictures.front(); }

int soundLevel() { return soundLevel(currentSoundPicture().levelRing); }

int64_t soundBlockBytes() { return currentSoundPicture().blockBytes; }

}  // namespace velloran
