/*
 * Keeps a sound in two forms: the encoded bytes, which saving writes out, and a mixer chunk
 * derived from them. Each constructor and both loaders fill the bytes first and then run decode(),
 * which rebuilds the chunk and its duration. play() passes chunk, duration and the shared play
 * state to the playback code, with a null chunk when decoding gave nothing.
 */
#include "audio/AudioSample.h"

#include <climits>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "platform/ShellState.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/ResourcePath.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"

namespace velloran {

// Two bytes per value and 1000 ms per second reduce to the factor 500: 176400 bytes of stereo at
// 44100 Hz give 88200000 / 2 / 44100 = 1000 ms.
int32_t sampleDurationMs(uint64_t chunkBytes, int channels, int frequency) {
    if (channels <= 0 || frequency <= 0) return 0;
    return static_cast<int32_t>(chunkBytes * 500 / static_cast<uint64_t>(channels) / static_cast<uint64_t>(frequency));
}

void AudioSample::ChunkRelease::operator()(Mix_Chunk* chunk) const {
    Mix_FreeChunk(chunk);  // stops the channels still playing it
}

AudioSample::AudioSample(std::string path, LoadOptions options)
    : loadOptions(options), audioBuffer(readWholeFile(path)), name(std::move(path)) {
    decode();
}

AudioSample::AudioSample(std::string sampleName, const void* bytes, std::size_t length, LoadOptions options)
    : loadOptions(options), audioBuffer(length, bytes), name(std::move(sampleName)) {
    decode();
}

AudioSample::AudioSample(JsonValue& value, LoadOptions options) : loadOptions(options) { fromJson(value); }

AudioSample::AudioSample(BinaryReader& in, LoadOptions options) : loadOptions(options) { readBinary(in); }

AudioSample::~AudioSample() = default;

void AudioSample::decode() {
    // Clearing first means every early return leaves a null chunk and zero duration, not those of
    // earlier bytes.
    chunk_.reset();
    durationMs = 0;
    if (loadOptions.dataOnly) return;
    // SDL reads memory through an int length.
    if (audioBuffer.empty() || audioBuffer.length() > static_cast<uint64_t>(INT_MAX)) return;
    SDL_RWops* stream = SDL_RWFromConstMem(audioBuffer.data.data(), static_cast<int>(audioBuffer.length()));
    if (!stream) return;
    // The 1 makes the loader free the stream, also when decoding fails.
    chunk_.reset(Mix_LoadWAV_RW(stream, 1));
    if (!chunk_) return;
    // `alen` counts bytes after conversion to the output format, hence the mixer's channels and
    // rate, not the file's.
    const AudioSpec& mixerFormat = shell().audioSpec;
    durationMs = sampleDurationMs(chunk_->alen, mixerFormat.channels, mixerFormat.frequency);
}

void AudioSample::play() { startSamplePlayback(state_, chunk_.get(), durationMs); }

JsonValue AudioSample::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    resourceBytesToJson(json, "audio_buffer", name, audioBuffer, projectFiles);
    return json;
}

void AudioSample::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    audioBuffer.writeBinary(out);
}

void AudioSample::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    audioBuffer = resourceBytesFromJson(value, "audio_buffer", name);
    decode();
}

void AudioSample::readBinary(BinaryReader& in) {
    name = in.readString();
    audioBuffer = ByteBuffer(in);
    decode();
}

}  // namespace velloran
