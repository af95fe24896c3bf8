#include "audio/AudioSample.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "app/ShellState.h"
#include "audio/AudioState.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"

namespace velloran {

namespace {

// Handed to SDL's timer thread with the timer; the callback owns and deletes it.
struct EndTicket {
    std::shared_ptr<AudioSample::PlayState> state;
};

void duckMusic() {
    AudioState& state = audio();
    std::lock_guard lock(state.duckingMutex);
    ++state.playingSamples;
    Mix_VolumeMusic(AudioSample::DuckedMusicVolume);
}

void endPlayback(AudioSample::PlayState& playState) {
    AudioState& state = audio();
    std::lock_guard lock(state.duckingMutex);
    playState.playing = false;
    if (--state.playingSamples <= 0) {
        state.playingSamples = 0;
        Mix_VolumeMusic(MIX_MAX_VOLUME);
    }
}

Uint32 endTimerFired(Uint32, void* param) {
    std::unique_ptr<EndTicket> ticket(static_cast<EndTicket*>(param));
    endPlayback(*ticket->state);
    return 0;  // once
}

}  // namespace

int32_t sampleDurationMs(uint64_t chunkBytes, int channels, int frequency) {
    if (channels <= 0 || frequency <= 0) return 0;
    return static_cast<int32_t>(chunkBytes * 500 / static_cast<uint64_t>(channels) / static_cast<uint64_t>(frequency));
}

void AudioSample::ChunkRelease::operator()(Mix_Chunk* chunk) const {
    Mix_FreeChunk(chunk);  // stops the channels still playing it
}

AudioSample::AudioSample(std::string path) : audioBuffer(readWholeFile(path)), name(std::move(path)) {
    decode();
}

AudioSample::AudioSample(std::string sampleName, const void* bytes, std::size_t length)
    : audioBuffer(length, bytes), name(std::move(sampleName)) {
    decode();
}

AudioSample::AudioSample(JsonValue& value) { fromJson(value); }

AudioSample::AudioSample(BinaryReader& in) { readBinary(in); }

AudioSample::~AudioSample() = default;

void AudioSample::decode() {
    chunk_.reset();
    durationMs = 0;
    if (audioBuffer.empty()) return;
    SDL_RWops* stream = SDL_RWFromConstMem(audioBuffer.data.data(), static_cast<int>(audioBuffer.length()));
    if (!stream) return;
    chunk_.reset(Mix_LoadWAV_RW(stream, 1));
    if (!chunk_) return;
    const AudioSpec& spec = shell().audioSpec;
    durationMs = sampleDurationMs(chunk_->alen, spec.channels, spec.frequency);
}

void AudioSample::play() {
    if (state_->playing) return;
    state_->playing = true;
    duckMusic();
    if (chunk_) Mix_PlayChannelTimed(-1, chunk_.get(), 0, -1);

    auto ticket = std::make_unique<EndTicket>(EndTicket{state_});
    if (SDL_AddTimer(static_cast<Uint32>(durationMs), endTimerFired, ticket.get()) != 0) {
        ticket.release();  // now owned by the timer callback
    } else {
        endPlayback(*state_);  // no timer thread: end at once rather than stay marked for ever
    }
}

JsonValue AudioSample::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    if (projectFiles) {
        if (!writeWholeFile(name, audioBuffer.data)) throw SaveError("Cannot write sample file: " + name);
    } else {
        json.member("audio_buffer") = audioBuffer.toJson(projectFiles);
    }
    return json;
}

void AudioSample::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    audioBuffer.writeBinary(out);
}

void AudioSample::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    if (value.hasKey("audio_buffer")) {
        audioBuffer = ByteBuffer(value.member("audio_buffer"));
    } else {
        audioBuffer = ByteBuffer::fromFile(name);
    }
    decode();
}

void AudioSample::readBinary(BinaryReader& in) {
    name = in.readString();
    audioBuffer = ByteBuffer(in);
    decode();
}

}  // namespace velloran
