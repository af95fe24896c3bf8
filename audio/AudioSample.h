#pragma once
// A short sound that sample events, the sample manager and the loader play on the mixer's
// ordinary channels. It keeps the encoded file exactly as read (saved unchanged) and the
// sound decoded into the mixer's output format.
//
// JSON: {"name": path, "audio_buffer": base64} ("audio_buffer" left out when saving project
// files, the bytes then go back to the file `name`). Binary record: name as a string record,
// then the buffer's record. `playing` and `durationMs` are never stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/SamplePlayback.h"
#include "persistence/ByteBuffer.h"
#include "persistence/ISerializable.h"
#include "render/LoadOptions.h"

struct Mix_Chunk;

namespace velloran {

class AudioSample : public ISerializable {
public:
    LoadOptions loadOptions;
    ByteBuffer audioBuffer;  // the encoded sound file (WAV, MP3, OGG, ...)
    std::string name;        // display name and the path it was loaded from
    int32_t durationMs = 0;  // play length of the decoded sound; 0 when it did not decode

    // Reads the file at `path` (a missing file prints the not-found notice and gives no bytes).
    explicit AudioSample(std::string path, LoadOptions options = {});
    // Copies `length` bytes (built-in sounds).
    AudioSample(std::string name, const void* bytes, std::size_t length, LoadOptions options = {});
    explicit AudioSample(JsonValue& value, LoadOptions options = {});  // runs fromJson
    explicit AudioSample(BinaryReader& in, LoadOptions options = {});  // reads the binary record
    ~AudioSample() override;
    AudioSample(const AudioSample&) = delete;
    AudioSample& operator=(const AudioSample&) = delete;

    // Starts the sound on the first free channel unless it is still playing, and ducks the
    // soundtrack until the last playing sample has ended. An undecodable sample plays nothing
    // but is marked playing until its (immediate) end.
    void play();
    // True from play() until the sample's end timer has fired.
    bool playing() const { return state_->playing.load(); }
    // The decoded sound, or null when the bytes did not decode (or no mixer was open).
    Mix_Chunk* chunk() const { return chunk_.get(); }

    // With `projectFiles` the bytes are written back to the file `name` (throws SaveError when
    // that fails) and the JSON names the file only; otherwise it embeds them as "audio_buffer".
    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    // Takes "audio_buffer" when present, else reads the file `name` (LoadError when missing).
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

private:
    struct ChunkRelease {
        void operator()(Mix_Chunk* chunk) const;
    };

    void decode();

    std::unique_ptr<Mix_Chunk, ChunkRelease> chunk_;
    std::shared_ptr<SamplePlayState> state_ = std::make_shared<SamplePlayState>();
};

// Play length in milliseconds of `chunkBytes` bytes of 16-bit audio in the given output format.
int32_t sampleDurationMs(uint64_t chunkBytes, int channels, int frequency);

}  // namespace velloran
