/*
 * Keeps one soundtrack playing from a private copy of its encoded bytes. The new music is decoded
 * and started before the old one is released, and AudioState then takes over both the music and
 * the bytes it streams from. Those bytes have to outlive the music, which sets the order of the
 * steps when replacing or stopping it.
 */
#include "audio/Music.h"

#include <climits>

#include <cstdio>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "platform/Diagnostics.h"
#include "platform/ShellState.h"
#include "audio/AudioState.h"
#include "audio/SoundAnalysis.h"
#include "persistence/ByteBuffer.h"
#include "persistence/WholeFile.h"

namespace velloran {

namespace {

void releaseMusic(Mix_Music* music) {
    if (music) Mix_FreeMusic(music);  // halts it first if it is the one playing
}

}  // namespace

bool startMusic(std::span<const uint8_t> musicFile) {
    if (musicFile.empty()) return false;
    if (musicFile.size() > static_cast<std::size_t>(INT_MAX)) {  // SDL reads memory through an int length
        diagnostic(MessageSeverity::Error, MessageSource::Audio,
                   "The soundtrack is too large to play (" + std::to_string(musicFile.size()) + " bytes)");
        return false;
    }
    AudioState& state = audio();

    std::vector<uint8_t> bytes(musicFile.begin(), musicFile.end());
    // The stream refers to this memory without copying it, hence the private copy above.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Music* music = stream ? Mix_LoadMUS_RW(stream, 1) : nullptr;

    attachAnalyserToMix();
    if (!music) {
        diagnostic(MessageSeverity::Error, MessageSource::Audio,
                   "Could not decode the soundtrack (" + std::to_string(bytes.size()) + " bytes): " + Mix_GetError());
        // The old music is freed before its bytes are cleared, because it may still be reading
        // them.
        releaseMusic(std::exchange(state.music, nullptr));
        state.musicBytes.clear();
        return false;
    }

    Mix_PlayMusic(music, shell().playerMode ? 0 : -1);
    // Frees the old music while its bytes still exist; the next line overwrites them. The new
    // music already plays by now, so freeing the old one does not halt it.
    releaseMusic(std::exchange(state.music, music));
    state.musicBytes = std::move(bytes);  // the vector's heap block moves, so the stream stays valid
    return true;
}

void importMusic(const std::string& path, ByteBuffer& music) {
    // Replaces the caller's buffer even when the file is missing; the empty result then makes
    // startMusic return at once.
    music = ByteBuffer(readWholeFile(path));
    startMusic(music.data);
    shell().startTicks = SDL_GetTicks();
}

void stopMusic() {
    AudioState& state = audio();
    // The exchange leaves null behind, so a second call has nothing to free.
    releaseMusic(std::exchange(state.music, nullptr));
    state.musicBytes.clear();
}

}  // namespace velloran
