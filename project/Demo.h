#pragma once
// The project root: every object of a demo in eleven ordered collections, the soundtrack and
// the numbers that place the timeline in time.
//
// References between objects are plain pointers, filled after every object exists: from names
// in JSON, from identities in the binary record. Loading builds a whole new Demo; the caller
// replaces the current one only when that succeeded, so a failed load changes nothing.
//
// Binary record: total object count; per collection (events, effects, shaders, textures,
// audio_samples, event_groups, fonts, font_textures, datas, models, scenes) its size, then each
// object's identity and record; the music as a byte buffer; end beat, bpm and beat offset.
// Optional blocks follow, each behind a four-byte tag and only when there is something to
// keep: "LIVE", the live control settings (LiveSettings.h); "VLX1", when an effect stores keys
// beyond those every effect has (Effect::extensionJson): a u64 count, then per such effect its
// u64 index in "effects" and its keys as JSON text in a string record. Readers that stop after
// the beat offset ignore them; a project without them is byte for byte what it always was.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "persistence/ByteBuffer.h"
#include "persistence/ISerializable.h"
#include "persistence/ResourceLedger.h"
#include "project/LiveSettings.h"
#include "project/Tempo.h"
#include "render/LoadOptions.h"
#include "render/RenderContext.h"
#include "render/ShaderToyKeyboard.h"

namespace velloran {

class Event;
class Effect;
class ShaderProgram;
class Texture;
class AudioSample;
class EventGroup;
class Font;
class FontTexture;
class Data;
class Model;
class Scene;
class LiveValues;

// Where a project saved with its files keeps its soundtrack: a file named for what it holds
// ("resources/music.wav" for WAV bytes, ".ogg", ".flac"; anything else, MP3 among them, the
// historic "resources/music.mp3"), or "" for no soundtrack, which writes no file. A JSON project
// names the file under "music_file" unless it is the historic one; without the key the
// soundtrack is read from "resources/music.mp3".
inline constexpr const char* DefaultSoundtrackFile = "resources/music.mp3";
std::string soundtrackFileName(const std::vector<uint8_t>& bytes);

class Demo : public ISerializable {
public:
    // An empty project with the default tempo. Its objects, those it reads and those made for
    // it by edits, are made with `options`.
    explicit Demo(LoadOptions options = {});
    explicit Demo(JsonValue& value, LoadOptions options = {});  // throws LoadError
    explicit Demo(BinaryReader& in, LoadOptions options = {});  // throws LoadError
    ~Demo() override;
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // The default project: the ShaderToy-style program, effect "untitled" and an event
    // "untitled" drawing it from beat 0 to 64.
    static std::unique_ptr<Demo> makeDefault(LoadOptions options = {});

    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // Uploads the sound picture and draws the active events at `beat` into the current viewport,
    // with `camera` as the reserved camera uniforms. Returns the effect drawn last.
    Effect* renderAtBeat(float beat, const FreeCamera& camera = {});
    // Renders every effect once so shaders, scenes and captures are ready for the first frame.
    void primeEffects();
    // An offline render that starts at its frame `framesBefore` (counted from its first frame,
    // 0): the frame inputs go on as if those frames had been drawn, the last of them at
    // `previousBeat`, so "iFrame" and "iTimeDelta" are those of a render from the start.
    void continueFramesAt(uint64_t framesBefore, std::optional<float> previousBeat);
    // Plays the soundtrack from its start (loops in editor mode, once in the player).
    void startMusic();

    // Sum of the sizes of the eleven collections.
    uint64_t totalObjects() const;

    std::vector<std::unique_ptr<Event>> events;
    std::vector<std::unique_ptr<Effect>> effects;
    std::vector<std::unique_ptr<ShaderProgram>> shaders;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<AudioSample>> audioSamples;
    std::vector<std::unique_ptr<EventGroup>> eventGroups;
    std::vector<std::unique_ptr<Font>> fonts;
    std::vector<std::unique_ptr<FontTexture>> fontTextures;
    std::vector<std::unique_ptr<Data>> datas;
    std::vector<std::unique_ptr<Model>> models;
    std::vector<std::unique_ptr<Scene>> scenes;
    LoadOptions loadOptions;  // what every object of the project is made with
    ByteBuffer music;
    Tempo tempo;                            // end_beat, bpm, beat_offset and the paused flag (never saved)
    std::unique_ptr<Texture> soundTexture;  // 1024 x 2, fed with the audio analysis every frame
    uint64_t objectCount = 0;               // objects of the last load (the loader's total)
    Event* cameraControlEvent = nullptr;    // receives the editor's free camera
    // OSC in and out, MIDI ports and the bindings of live controllers (saved; see LiveSettings.h).
    LiveSettings live;
    // What the controllers set this run, used by renderAtBeat; never saved. Null: none.
    const LiveValues* liveValues = nullptr;
    uint64_t renderedFrames = 0;  // calls of renderAtBeat so far (diagnostics and tests)
    // Frames per second for the ShaderToy frame inputs ("iFrameRate", and "iTimeDelta" on the
    // first frame) when frames are not shown as they are drawn (an offline render); otherwise
    // they follow the wall clock.
    std::optional<float> fixedFrameRate;
    // The date the next frame shows as "iDate" (Unix time) in an offline render, so that it
    // follows the frames rather than how fast they are drawn; otherwise the wall clock's.
    std::optional<double> frameDate;
    // The keys ShaderToy "keyboard" channels read; the frame loop reports presses and releases.
    ShaderToyKeyboard keyboard;
    // "iMouse" of the next frames (see RenderContext::mouse); the Viewport sets it.
    std::array<float, 4> mouse{};
    // Bumped by every edit (project/ProjectEdits.h: the collection edits, and markChanged for
    // fields edited in place); never saved. Equal revisions mean no edit happened in between,
    // so the editor compares it with the revision it last saved.
    // What the project knows its resource files on disk hold (persistence/ResourceLedger.h).
    ResourceLedger resourceFiles;
    uint64_t revision = 0;
    // A number no other project of this run has: with the revision it tells a value derived
    // from this project from one derived from an earlier project at the same address.
    const uint64_t serial = nextSerial();

    // What the last load noticed without failing: duplicate names within a kind, references that
    // match nothing, repeated identities, group cycles. One line each.
    std::vector<std::string> problems;
    // Resource files the last load needed and could not open, each once in the order met; the
    // objects that needed them were left without their bytes. The project loaders refuse such
    // a project unless asked to take it as it is (project/ProjectFiles.h).
    std::vector<std::string> missingFiles;
    // Those of `problems` that name a name two or more objects of one kind share.
    std::vector<std::string> duplicateNameWarnings;

private:
    static uint64_t nextSerial();
    void finishLoad();
    // After a binary read: each program built, with the shared source it names.
    void buildPrograms();
    void writeExtensions(BinaryWriter& out);
    void readOptionalBlocks(BinaryReader& in);
    // Keys added to effects and programs after the record's layout was fixed, written only
    // when some object has one: a block per kind, each entry the object's index and its keys.
    static constexpr char ExtensionMagic[4] = {'V', 'L', 'X', '1'};
    static constexpr char ProgramExtensionMagic[4] = {'V', 'L', 'P', '1'};
    // Reused every frame so the per-frame pass allocates nothing once it has warmed up.
    RenderContext frameContext_;
    // The previous renderAtBeat, for the frame inputs of ShaderToy programs.
    std::optional<float> previousBeat_;
    std::optional<std::chrono::steady_clock::time_point> previousFrameTime_;
    void advanceFrameInputs(float beat);
    // The generated inputs of effects with channels: keyboard and 512 x 2 spectrum textures,
    // made when an effect first needs them and refreshed every frame after that.
    void uploadChannelInputs();
    uint32_t keyboardTexture_ = 0;
    uint32_t spectrumTexture_ = 0;
    void progress(uint64_t& counter);
};

// Called by the loaders once per object created (objects done, total) and once at the end;
// start-up points it at the loader screen. Empty by default.
void setLoadProgressHandler(std::function<void(uint64_t read, uint64_t total)> handler);

}  // namespace velloran
