/*
 * Switches the analyser's single feeder between the mixer's post-mix stage and one capture device,
 * whose callback passes its blocks to analyseBlock. `captureSelection` records the choice and
 * `captureDevice` the open SDL device. A switch stops the old feeder before the new one starts,
 * since the analyser and the export file take blocks from one thread at a time.
 */
#include "audio/CaptureInput.h"

#include <cstdio>

#include <SDL2/SDL.h>

#include "audio/AudioState.h"
#include "audio/SoundAnalysis.h"
#include "platform/Diagnostics.h"

namespace velloran {

namespace {

void captureCallback(void* audioState, Uint8* block, int byteLength) { analyseBlock(0, block, byteLength, audioState); }

// Closing waits for a running callback to return, so afterwards nothing feeds the analyser
// from this device.
void closeCaptureDevice(AudioState& state) {
    if (state.captureDevice == 0) return;
    SDL_PauseAudioDevice(state.captureDevice, 1);
    SDL_CloseAudioDevice(state.captureDevice);
    state.captureDevice = 0;
}

}  // namespace

const std::vector<std::string>& captureDevices() {
    AudioState& state = audio();
    if (!state.captureDevicesListed) {
        // Set before asking SDL, so an empty result is kept too and the warning appears once.
        state.captureDevicesListed = true;
        const int count = SDL_GetNumAudioDevices(1);
        if (count <= 0)
            diagnostic(MessageSeverity::Warning, MessageSource::Audio,
                       std::string("Unable to get audio capture device! SDL Error: ") + SDL_GetError());
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 1);
            // A nameless device still takes a slot, so list positions stay equal to SDL's device
            // indexes.
            state.captureDevices.emplace_back(name ? name : "");
        }
    }
    return state.captureDevices;
}

int captureSelection() { return audio().captureSelection; }

void selectSoundtrack() {
    AudioState& state = audio();
    if (state.captureSelection < 0) return;
    closeCaptureDevice(state);
    state.captureSelection = -1;
    attachAnalyserToMix();
}

bool selectCaptureDevice(int index) {
    AudioState& state = audio();
    // Index -1 while the soundtrack is selected also ends here and returns false, as no device is
    // open.
    if (index == state.captureSelection) return state.captureDevice != 0;
    const std::vector<std::string>& devices = captureDevices();
    if (index < 0 || index >= static_cast<int>(devices.size())) {
        diagnostic(
            MessageSeverity::Warning, MessageSource::Audio,
            "No audio capture device number " + std::to_string(index) + "; the soundtrack stays the sound input");
        return false;
    }

    // One feeder at a time: the old one stops before the new one starts.
    closeCaptureDevice(state);
    detachAnalyserFromMix();
    state.captureSelection = index;

    SDL_AudioSpec desired{};
    desired.freq = 44100;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = 1024;
    desired.callback = captureCallback;
    desired.userdata = &state;
    SDL_AudioSpec obtained{};
    // The final 0 allows no format changes: SDL converts what the hardware delivers, so the
    // callback gets 16-bit stereo at 44100 Hz.
    state.captureDevice = SDL_OpenAudioDevice(devices[index].c_str(), 1, &desired, &obtained, 0);
    if (state.captureDevice == 0) {
        diagnostic(MessageSeverity::Error, MessageSource::Audio,
                   std::string("Failed to open recording device! SDL Error: ") + SDL_GetError() +
                       " (the soundtrack stays the sound input)");
        // The mix was detached above, so without this fallback nothing would feed the analyser.
        state.captureSelection = -1;
        attachAnalyserToMix();
        return false;
    }
    // SDL opens devices paused; callbacks begin only here.
    SDL_PauseAudioDevice(state.captureDevice, 0);
    return true;
}

}  // namespace velloran
