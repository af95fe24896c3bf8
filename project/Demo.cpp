/*
 * Loads, saves and renders one project. fromJson and readBinary create the objects, connect them
 * by name or by identity, read the music, tempo and live settings, and end in finishLoad, which
 * reports what went wrong. toJson and writeBinary go the other way, and the binary reader depends
 * on the writer's exact order. The collections own their objects, which refer to one another by
 * plain pointers. For each frame renderAtBeat refreshes the sound texture, fills frameContext_
 * through advanceFrameInputs and uploadChannelInputs, and then draws the events.
 */
#include "project/Demo.h"

#include <GL/glew.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <span>
#include <type_traits>

#include "platform/Diagnostics.h"
#include "platform/Installed.h"
#include "platform/ShellState.h"
#include "audio/AudioSample.h"
#include "audio/Music.h"
#include "audio/SoundAnalysis.h"
#include "persistence/BinaryStream.h"
#include "persistence/Data.h"
#include "persistence/JsonNumbers.h"
#include "persistence/JsonValue.h"
#include "persistence/MissingFiles.h"
#include "persistence/ResourcePath.h"
#include "platform/Platform.h"
#include "project/ProjectEdits.h"
#include "project/ProjectState.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/References.h"
#include "render/RenderContext.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/ShaderSources.h"
#include "render/ShaderToySource.h"
#include "render/Texture.h"
#include "render/TextureMaker.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"
#include "timeline/FramePass.h"

namespace velloran {

namespace {

// The handler belongs to the installed ProjectState and may be empty, so callers test it before
// calling.
std::function<void(uint64_t, uint64_t)>& progressHandler() { return installed<ProjectState>().loadProgress; }

// The picture is uploaded as RGBA bytes, 1024 * 2 * 4 = 8192 of them. uploadChannelInputs takes
// every second texel and relies on this width being twice 512.
constexpr int SoundTextureWidth = 1024;
constexpr int SoundTextureHeight = 2;

// The eleven collection keys, in the order of the binary record.
constexpr const char* CollectionKeys[] = {"events",        "effects",      "shaders", "textures",
                                          "audio_samples", "event_groups", "fonts",   "font_textures",
                                          "datas",         "models",       "scenes"};

// Calls `visit(collection)` for each of the eleven collections, in the binary record's order.
template <class Visitor>
void forEachCollection(Demo& demo, Visitor&& visit) {
    // The order is part of both formats. toJson steps through CollectionKeys in time with these
    // calls, and writeBinary puts no kind marker in front of a collection, so moving a line would
    // make existing binary projects unreadable.
    visit(demo.events);
    visit(demo.effects);
    visit(demo.shaders);
    visit(demo.textures);
    visit(demo.audioSamples);
    visit(demo.eventGroups);
    visit(demo.fonts);
    visit(demo.fontTextures);
    visit(demo.datas);
    visit(demo.models);
    visit(demo.scenes);
}

// The objects of one kind in a table of every object read from a binary record.
template <class T>
IdentityMap<T> ofKind(const IdentityTable& all) {
    // dynamic_cast gives null for an object of another kind, which is then left out. A texture's
    // identity is therefore absent from the effect table, and an effect reference to it finds
    // nothing.
    IdentityMap<T> map;
    for (const auto& [identity, object] : all) {
        if (auto* typed = dynamic_cast<T*>(object)) map[identity] = typed;
    }
    return map;
}

// Null stands for a missing key and for a value that is not an array, so callers treat both as an
// empty collection.
JsonValue* arrayMember(JsonValue& json, const char* key) {
    JsonValue* value = json.find(key);
    return value && value->kind() == JsonValue::Kind::Array ? value : nullptr;
}

// Enters `object` under `key`; a later object with the same key replaces the earlier one
// (finishLoad notes the duplicates).
template <class T>
void enterName(NameMap<T>& table, const std::string& key, T* object) {
    table.insert_or_assign(key, object);
}

// Leads from a JSON element back to the object made from it, for the passes of fromJson that
// connect objects after all of a kind exist. Null when the element has no name or the table does
// not hold it.
template <class T>
T* findByElementName(const NameMap<T>& table, const JsonValue& element) {
    const JsonValue* name = element.find("name");
    return name ? lookUp(table, name->toText()) : nullptr;
}

// The binary record stores floats as they were; infinities and not-a-numbers come through, and
// a JSON save would write them as null. The timeline's numbers are named (a tempo outside its
// limits is refused before this).
void noteNonFiniteNumbers(const Demo& demo, std::vector<std::string>& problems) {
    // Each message names the exact field, for example: events[2] "intro": start_beat is inf.
    auto check = [&](float value, const std::string& field) {
        if (!std::isfinite(value)) problems.push_back(field + " is " + std::to_string(value));
    };
    for (std::size_t i = 0; i < demo.events.size(); ++i) {
        const Event& event = *demo.events[i];
        const std::string owner = "events[" + std::to_string(i) + "] \"" + event.name + "\": ";
        check(event.startBeat, owner + "start_beat");
        check(event.endBeat, owner + "end_beat");
        for (const auto& [key, list] : event.controlPoints) {
            for (std::size_t j = 0; j < list.points.size(); ++j) {
                const std::string point =
                    owner + "control_points." + key + ".control_points[" + std::to_string(j) + "]";
                check(list.points[j].beat, point + ".beat");
                check(list.points[j].value, point + ".value");
            }
        }
    }
}

}  // namespace

// Passing an empty function turns the progress reports off.
void setLoadProgressHandler(std::function<void(uint64_t, uint64_t)> handler) { progressHandler() = std::move(handler); }

// The loop event is cleared when a project becomes current (replaceCurrentDemo), not here, so
// a load that fails halfway leaves the current project's loop alone.
uint64_t Demo::nextSerial() {
    // Counting starts at 1, so 0 is not handed out, and the atomic keeps numbers distinct when
    // projects are created on several threads.
    static std::atomic<uint64_t> next{1};
    return next++;
}

// The sound texture is created once at its final size; renderAtBeat only replaces its contents.
Demo::Demo(LoadOptions options)
    : loadOptions(options), soundTexture(std::make_unique<Texture>(SoundTextureWidth, SoundTextureHeight, options)) {}

// The delegated constructor has finished before the load starts. If the load throws, C++ therefore
// still runs ~Demo, which releases what had been read so far.
Demo::Demo(JsonValue& value, LoadOptions options) : Demo(options) { fromJson(value); }
Demo::Demo(BinaryReader& in, LoadOptions options) : Demo(options) { readBinary(in); }

Demo::~Demo() {
    // These textures are created by the first upload that needs them, so 0 means there is nothing
    // to delete.
    if (keyboardTexture_ != 0) glDeleteTextures(1, &keyboardTexture_);
    if (spectrumTexture_ != 0) glDeleteTextures(1, &spectrumTexture_);
    // The loop and camera events may belong to this project; never leave them dangling.
    for (const auto& event : events) {
        if (shell().loopEvent == event.get()) shell().loopEvent = nullptr;
    }
}

// Builds one shader, one effect using it and one event showing that effect from beat 0 to 64. The
// plain pointers taken with get() stay valid after the moves, because moving a unique_ptr does not
// move the object it owns.
std::unique_ptr<Demo> Demo::makeDefault(LoadOptions options) {
    auto demo = std::make_unique<Demo>(options);
    auto program =
        std::make_unique<ShaderProgram>(std::string(DefaultVertexSource), defaultFragmentSource(), nullptr, options);
    auto effect = std::make_unique<Effect>("untitled", program.get(), nullptr, nullptr, false, false, nullptr, options);
    demo->events.push_back(std::make_unique<Event>("untitled", effect.get(), 0.0f, 64.0f));
    demo->shaders.push_back(std::move(program));
    demo->effects.push_back(std::move(effect));
    return demo;
}

// writeBinary stores this sum at the head of the record, and readBinary uses it as the total for
// progress reports. A new collection has to be added here as well as in forEachCollection.
uint64_t Demo::totalObjects() const {
    return events.size() + effects.size() + shaders.size() + textures.size() + audioSamples.size() +
           eventGroups.size() + fonts.size() + fontTextures.size() + datas.size() + models.size() + scenes.size();
}

// Reports the number finished before this object, then counts it. With three objects the handler
// sees 0, 1 and 2 of 3, and finishLoad adds the closing 3 of 3.
void Demo::progress(uint64_t& counter) {
    if (progressHandler()) progressHandler()(counter, objectCount);
    ++counter;
}

// Both loaders call this last, once references are resolved and their own problems are collected,
// because the loop below prints that list. Group cycles are added after the loop, so it does not
// print them, but they remain in problems.
void Demo::finishLoad() {
    cameraControlEvent = nullptr;
    // The editor refuses a name its kind already has, but a file may hold such names (written
    // by hand, or by an older version): it loads as it is, and the user is told.
    duplicateNameWarnings = duplicateNames(*this);
    problems.insert(problems.end(), duplicateNameWarnings.begin(), duplicateNameWarnings.end());
    for (const auto& program : shaders)
        for (const std::string& file : program->heldBackFiles())
            problems.push_back(file +
                               " differs from the copy inside the project: saves leave the file as it is until "
                               "you choose \"Reload from disk\" or \"Keep mine\" in the Shader Editor");
    for (const std::string& problem : problems) notice("%s", problem.c_str());
    for (std::string& cycle : reportGroupCycles(eventGroups)) problems.push_back(std::move(cycle));
    if (progressHandler()) progressHandler()(objectCount, objectCount);
}

namespace {

void noteSoundtrackRead(const std::string& file, const ByteBuffer& music) {
    // With an error_code the existence test does not throw; a path that cannot be examined counts
    // as missing and is not noted.
    std::error_code missing;
    if (ResourceLedger* ledger = currentResourceLedger(); ledger && std::filesystem::exists(file, missing))
        ledger->noteFileBytes(file, music.data.data(), music.data.size());
}

}  // namespace

// Chooses the file name from the leading bytes, not from any stored name. RIFF alone is not
// enough, since other formats share that container, so WAVE at byte 8 is required too.
// Unrecognised data gets the default name, and empty music gets an empty name.
std::string soundtrackFileName(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return {};
    auto startsWith = [&](std::size_t at, std::string_view magic) {
        // The length is tested first, so short data is never read past its end: WAVE at position 8
        // needs at least 12 bytes.
        return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
    };
    if (startsWith(0, "RIFF") && startsWith(8, "WAVE")) return "resources/music.wav";
    if (startsWith(0, "OggS")) return "resources/music.ogg";
    if (startsWith(0, "fLaC")) return "resources/music.flac";
    return DefaultSoundtrackFile;
}

// With projectFiles the soundtrack goes to a file of its own and the JSON at most names it;
// otherwise the music is embedded in the JSON. The flag is also passed on to each object.
JsonValue Demo::toJson(bool projectFiles) {
    if (projectFiles) platform::ensureDirectory("resources");
    JsonValue json = JsonValue::object();
    size_t index = 0;
    forEachCollection(*this, [&](auto& collection) {
        JsonValue array = JsonValue::array();
        for (auto& object : collection) array.append(object->toJson(projectFiles));
        // The key is picked by position, which is right only while CollectionKeys and
        // forEachCollection list the collections in the same order.
        json.member(CollectionKeys[index++]) = std::move(array);
    });
    if (projectFiles) {
        // A project without music gets an empty name, and no file is written. The empty name is
        // still stored as music_file, which fromJson reads as no music; if it were left out,
        // fromJson would load the default file instead.
        const std::string file = soundtrackFileName(music.data);
        if (!file.empty()) {
            Data soundtrack;
            soundtrack.name = file;
            soundtrack.buffer = music;
            soundtrack.toJson(true);  // writes the file; throws SaveError on failure
        }
        // The file is named only when it is not the one projects have always used.
        if (file != DefaultSoundtrackFile) json.member("music_file") = JsonValue(file);
    } else {
        json.member("music") = music.toJson(false);
    }
    json.member("end_beat") = JsonValue(tempo.endBeat);
    json.member("bpm") = JsonValue(tempo.bpm);
    json.member("beat_offset") = JsonValue(tempo.beatOffset);
    writeLiveSettings(live, json);
    return json;
}

void Demo::writeBinary(BinaryWriter& out) {
    // Identities are numbered in write order, so the same project always saves the same bytes.
    IdentityScope identities;
    // Every object gets its identity before the first one is written, because references can point
    // forward: events are written first, yet they refer to effects in the next collection.
    forEachCollection(*this, [&](auto& collection) {
        for (auto& object : collection) identities.assign(object.get());
    });
    out.writeCount(totalObjects());
    forEachCollection(*this, [&](auto& collection) {
        out.writeCount(collection.size());
        for (auto& object : collection) {
            out.writeIdentity(identityOf(object.get()));
            object->writeBinary(out);
        }
    });
    // readBinary reads these parts in the same order. The live settings and extension blocks stay
    // behind the fixed record, where readOptionalBlocks recognises them by their tags.
    music.writeBinary(out);
    out.writeFloat(tempo.endBeat);
    out.writeFloat(tempo.bpm);
    out.writeFloat(tempo.beatOffset);
    writeLiveTrailer(live, out);
    writeExtensions(out);
}

namespace {

// Stores the extension keys of those objects that have some, each under its position in the
// collection. If only effects 0 and 3 have keys, the block is the tag, the count 2, then 0 with
// its text and 3 with its text. With no keys at all nothing is written, not even the tag. The
// parameter type admits only tags of exactly four characters, without a terminator.
template <class Collection>
void writeExtensionBlock(BinaryWriter& out, const char (&tag)[4], const Collection& objects) {
    std::vector<std::pair<uint64_t, std::string>> entries;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const JsonValue keys = objects[i]->extensionJson();
        if (keys.size() > 0) entries.emplace_back(i, keys.dump(0, ""));
    }
    if (entries.empty()) return;
    out.writeBytes(tag, sizeof tag);
    out.writeCount(entries.size());
    for (const auto& [index, text] : entries) {
        out.writeCount(index);
        out.writeString(text);
    }
}

// Positions refer to the collection as it was saved, so the objects must already be loaded in the
// same order. Text that does not parse cleanly is refused, and an index is checked before it is
// used: with four objects, 3 is the last one accepted.
template <class Collection>
void readExtensionBlock(BinaryReader& in, Collection& objects, const char* what) {
    const uint64_t count = in.readCheckedCount(16);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t index = in.readCount();
        const std::string text = in.readString();
        std::vector<std::string> messages;
        JsonValue keys = JsonValue::parse(text, &messages);
        if (!messages.empty()) in.fail(messages.front());
        if (index >= objects.size())
            in.fail(std::string("it names ") + what + " " + std::to_string(index) + " of " +
                    std::to_string(objects.size()));
        objects[static_cast<std::size_t>(index)]->readExtensionJson(keys);
    }
}

}  // namespace

void Demo::readOptionalBlocks(BinaryReader& in) {
    // A stream whose end is unknown cannot say whether anything follows; anything behind the
    // record that starts with no tag of ours (an exported player's footer) is not ours. A block
    // that carries our tag but cannot be read refuses the whole project, whichever block it is:
    // played or saved again without it, the project would silently lose what the block held.
    while (in.remaining() >= 4 && in.remaining() != std::numeric_limits<uint64_t>::max()) {
        // Blocks may come in any order, and each may be absent. An unknown tag ends the reading,
        // with its four bytes already consumed.
        char tag[4];
        in.readBytes(tag, sizeof tag);
        const char* block = nullptr;
        if (std::memcmp(tag, LiveTrailerTag, sizeof tag) == 0) block = "live control block";
        else if (std::memcmp(tag, ExtensionMagic, sizeof tag) == 0) block = "effect settings block";
        else if (std::memcmp(tag, ProgramExtensionMagic, sizeof tag) == 0) block = "shader settings block";
        else return;
        try {
            if (std::memcmp(tag, LiveTrailerTag, sizeof tag) == 0) live = readLiveTrailer(in, problems);
            else if (std::memcmp(tag, ExtensionMagic, sizeof tag) == 0) readExtensionBlock(in, effects, "effect");
            else readExtensionBlock(in, shaders, "shader");
        } catch (const LoadError& error) {
            std::string reason = error.what();
            // The reason may already begin with the stream's name, which is added again below. For
            // a stream named a.dat the prefix "a.dat: " is 5 + 2 = 7 characters, and removing it
            // keeps the name from appearing twice.
            if (reason.starts_with(in.name() + ": ")) reason.erase(0, in.name().size() + 2);
            throw LoadError(in.name() + ": the " + block + " after the project record is damaged: " + reason);
        }
    }
}

void Demo::writeExtensions(BinaryWriter& out) {
    writeExtensionBlock(out, ExtensionMagic, effects);
    writeExtensionBlock(out, ProgramExtensionMagic, shaders);
}

void Demo::readBinary(BinaryReader& in) {
    // Declared before the first object is read and asked for its paths only after buildPrograms,
    // so that it covers the whole load.
    MissingFileLog missing;
    objectCount = in.readCount();
    uint64_t counter = 0;
    // One table for the whole record: a repeated identity belongs to the last object read under
    // it, whatever its kind. The per-kind tables below are taken from it, so a reference can only
    // reach an object of the kind it expects.
    IdentityTable all;
    auto readCollection = [&](auto& collection) {
        using T = typename std::decay_t<decltype(collection)>::value_type::element_type;
        // The count is checked before the loop starts creating objects from it.
        const uint64_t count = in.readCheckedCount(8);
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t identity = in.readIdentity();
            // Programs build once the blocks after the record say which include a shared source.
            std::unique_ptr<T> object;
            // The constructor is chosen at compile time: shader programs are created without being
            // built, other kinds get the load options if they accept them, and the rest take only
            // the reader.
            if constexpr (std::is_same_v<T, ShaderProgram>)
                object = std::make_unique<T>(in, ShaderProgram::DeferBuild{}, loadOptions);
            else if constexpr (std::is_constructible_v<T, BinaryReader&, LoadOptions>)
                object = std::make_unique<T>(in, loadOptions);
            else object = std::make_unique<T>(in);
            // Identity 0 is never entered in the table, so no reference can reach an object
            // through it.
            if (identity != 0) {
                if (all.count(identity)) {
                    problems.push_back("Identity " + std::to_string(identity) + " is used twice in " + in.name() +
                                       ": the later object wins");
                }
                // The plain pointer stays valid while the collection grows, because the vector
                // moves only the unique_ptrs and not the objects.
                all[identity] = object.get();
            }
            collection.push_back(std::move(object));
            progress(counter);
        }
    };
    forEachCollection(*this, readCollection);
    music.readBinary(in);

    // The tables are made after all collections have been read, since an object may refer to one
    // that comes later in the record.
    const auto eventIds = ofKind<Event>(all);
    const auto effectIds = ofKind<Effect>(all);
    const auto shaderIds = ofKind<ShaderProgram>(all);
    const auto textureIds = ofKind<Texture>(all);
    const auto sampleIds = ofKind<AudioSample>(all);
    const auto groupIds = ofKind<EventGroup>(all);
    const auto fontIds = ofKind<Font>(all);
    const auto fontTextureIds = ofKind<FontTexture>(all);
    const auto sceneIds = ofKind<Scene>(all);
    for (auto& event : events) event->remapReferences(effectIds, sampleIds, groupIds);
    for (auto& effect : effects) effect->remapReferences(effectIds, textureIds, shaderIds, fontTextureIds, sceneIds);
    for (auto& group : eventGroups) group->remapReferences(eventIds);
    for (auto& fontTexture : fontTextures) fontTexture->attachFontByIdentity(fontIds);
    // Scenes receive the table of all kinds, unlike the objects above, which get one table for
    // each kind they can refer to.
    for (auto& scene : scenes) scene->remapReferences(all);

    tempo.endBeat = in.readFloat();
    tempo.bpm = in.readFloat();
    tempo.beatOffset = in.readFloat();
    // A tempo outside its limits refuses the project here, before the optional blocks are read and
    // any program is built.
    if (auto problem = tempoProblem(tempo)) in.fail(*problem);
    // The order of these steps matters. The shader settings block has to be read before
    // buildPrograms, which uses the shared source each program names, and the check for non-finite
    // numbers has to add its findings before finishLoad prints the problems.
    readOptionalBlocks(in);
    buildPrograms();
    missingFiles = missing.paths();
    noteNonFiniteNumbers(*this, problems);
    finishLoad();
}

void Demo::fromJson(JsonValue& json) {
    // Every missing file is noted and the load goes on, so that all of them can be named at once.
    MissingFileLog missing;
    for (std::string& problem : findUnreadableNumbers(json)) problems.push_back(std::move(problem));
    objectCount = 0;
    // The JSON holds no total, so the arrays are counted beforehand to let the first progress
    // report already show one. Keys that are missing or hold no array add nothing.
    for (const char* key : CollectionKeys) {
        if (JsonValue* array = arrayMember(json, key)) objectCount += array->size();
    }
    uint64_t counter = 0;
    NameMap<Texture> textureNames;
    NameMap<ShaderProgram> shaderNames;
    NameMap<Font> fontNames;
    NameMap<FontTexture> fontTextureNames;
    NameMap<Data> dataNames;
    NameMap<Model> modelNames;
    NameMap<Scene> sceneNames;
    NameMap<Effect> effectNames;
    NameMap<AudioSample> sampleNames;
    NameMap<EventGroup> groupNames;
    NameMap<Event> eventNames;

    // Creates the objects of one kind, entering each under its key.
    auto readCollection = [&](const char* key, auto& collection, auto& names, const char* /*kind*/, auto keyOf,
                              auto afterCreate) {
        using T = typename std::decay_t<decltype(collection)>::value_type::element_type;
        JsonValue* array = arrayMember(json, key);
        if (!array) return;
        for (int64_t i = 0; i < array->size(); ++i) {
            JsonValue& element = array->element(static_cast<std::size_t>(i));
            std::unique_ptr<T> object;
            if constexpr (std::is_constructible_v<T, JsonValue&, LoadOptions>)
                object = std::make_unique<T>(element, loadOptions);
            else object = std::make_unique<T>(element);
            // The key comes from the finished object through keyOf: the file name for shaders and
            // models, the name for the other kinds.
            enterName(names, keyOf(*object), object.get());
            // Runs while the JSON element is still at hand. Font textures use it to find their
            // font, which is why the fonts are read before them.
            afterCreate(*object, element);
            collection.push_back(std::move(object));
            progress(counter);
        }
    };
    auto nothing = [](auto&, JsonValue&) {};
    auto byName = [](auto& object) -> const std::string& { return object.name; };

    // A kind is read before the kinds that look it up: fonts before font textures, models before
    // scenes, and textures, shaders, font textures and scenes before effects. Where objects of one
    // kind refer to each other, or two kinds refer both ways, a second pass connects them once all
    // exist.
    readCollection("textures", textures, textureNames, "texture", byName, nothing);
    readCollection(
        "shaders", shaders, shaderNames, "shader",
        [](ShaderProgram& p) -> const std::string& { return p.fragmentFilename; }, nothing);
    // Done after all shaders are read, because the shared source a program includes may stand
    // later in the array.
    for (auto& program : shaders) program->resolveCommon(shaderNames);
    readCollection("fonts", fonts, fontNames, "font", byName, nothing);
    readCollection("font_textures", fontTextures, fontTextureNames, "font texture", byName,
                   [&](FontTexture& fontTexture, JsonValue& element) { fontTexture.attachFont(element, fontNames); });
    readCollection("datas", datas, dataNames, "data", byName, nothing);
    readCollection(
        "models", models, modelNames, "model", [](Model& m) -> const std::string& { return m.filename; }, nothing);
    readCollection("scenes", scenes, sceneNames, "scene", byName, nothing);
    // Scenes can refer to other scenes, including later ones, so their references wait until the
    // name table is complete.
    if (JsonValue* array = arrayMember(json, "scenes")) {
        for (int64_t i = 0; i < array->size(); ++i) {
            JsonValue& element = array->element(static_cast<std::size_t>(i));
            if (Scene* scene = findByElementName(sceneNames, element))
                scene->resolveReferences(element, modelNames, sceneNames);
        }
    }
    readCollection("effects", effects, effectNames, "effect", byName, nothing);
    // Effects can use other effects as well, so they too are connected in a pass of their own.
    if (JsonValue* array = arrayMember(json, "effects")) {
        for (int64_t i = 0; i < array->size(); ++i) {
            JsonValue& element = array->element(static_cast<std::size_t>(i));
            if (Effect* effect = findByElementName(effectNames, element)) {
                effect->resolveReferences(element, effectNames, textureNames, shaderNames, fontTextureNames,
                                          sceneNames);
            }
        }
    }
    readCollection("audio_samples", audioSamples, sampleNames, "audio sample", byName, nothing);
    readCollection("event_groups", eventGroups, groupNames, "event group", byName, nothing);
    readCollection("events", events, eventNames, "event", byName, nothing);
    // Events refer to groups and groups list events. Both kinds therefore exist before either side
    // is connected, events here and group members just below.
    if (JsonValue* array = arrayMember(json, "events")) {
        for (int64_t i = 0; i < array->size(); ++i) {
            JsonValue& element = array->element(static_cast<std::size_t>(i));
            if (Event* event = findByElementName(eventNames, element)) {
                event->resolveReferences(element, effectNames, sampleNames, groupNames);
            }
        }
    }
    if (JsonValue* array = arrayMember(json, "event_groups")) {
        for (int64_t i = 0; i < array->size(); ++i) {
            JsonValue& element = array->element(static_cast<std::size_t>(i));
            if (EventGroup* group = findByElementName(groupNames, element)) group->resolveMembers(element, eventNames);
        }
    }

    // Embedded music wins over a named file, and the default file is used only when neither key is
    // present. An empty music_file is a deliberate choice of no music and leaves the buffer empty.
    if (JsonValue* embedded = json.find("music")) {
        music = ByteBuffer(*embedded);
    } else if (JsonValue* named = json.find("music_file")) {
        const std::string file = named->toText();
        music = ByteBuffer();
        if (!file.empty()) {
            // The path comes from the project file, so it is checked before anything is opened.
            requireReadableResourcePath(file);
            music = ByteBuffer::fromFile(file);
            noteSoundtrackRead(file, music);
        }
    } else {
        music = ByteBuffer::fromFile(DefaultSoundtrackFile);
        noteSoundtrackRead(DefaultSoundtrackFile, music);
    }
    tempo.endBeat = static_cast<float>(json.member("end_beat").toFloat());
    tempo.bpm = static_cast<float>(json.member("bpm").toFloat());
    tempo.beatOffset = static_cast<float>(json.member("beat_offset").toFloat());
    // Problems found in the live settings join the list here, before finishLoad prints it.
    live = readLiveSettings(json, problems);
    missingFiles = missing.paths();
    finishLoad();
}

// Finishes the programs that readBinary created without building. The table is filled completely
// first, because a program may include a source that stands later in the list. Programs without a
// shared source are compiled directly; the others go through resolveCommon, which looks the source
// up by its fragment file name.
void Demo::buildPrograms() {
    NameMap<ShaderProgram> byFragmentFile;
    for (const auto& program : shaders) enterName(byFragmentFile, program->fragmentFilename, program.get());
    for (const auto& program : shaders) {
        if (program->commonKey().empty()) program->recompile();
        else program->resolveCommon(byFragmentFile);
    }
}

Effect* Demo::renderAtBeat(float beat, const FreeCamera& camera) {
    // Counted before anything else, so advanceFrameInputs and the drawing see the number of the
    // present frame, starting at 1.
    ++renderedFrames;
    // The sound picture is refreshed once per frame, here; uploadChannelInputs later reads the
    // current picture without refreshing it again.
    const SoundPicture& picture = refreshSoundPicture();
    glBindTexture(GL_TEXTURE_2D, soundTexture->glTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, SoundTextureWidth, SoundTextureHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.spectrum.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    // The frame's inputs have to be complete before renderEventsAtBeat, since the context is
    // handed to it as it stands.
    advanceFrameInputs(beat);
    frameContext_.soundLevel = soundLevel();
    frameContext_.soundTexture = soundTexture->glTexture;
    frameContext_.cameraPosition = camera.position;
    frameContext_.cameraRotation = camera.rotation;
    frameContext_.live = liveValues;
    frameContext_.mouse = mouse;
    uploadChannelInputs();
    Effect* last = renderEventsAtBeat(events, frameContext_, beat, tempo.paused);
    // Comes after the drawing, because uploadChannelInputs has to read this frame's key states
    // before the keyboard moves on.
    keyboard.endFrame();
    // No program of the project stays current: a project replaced by a load deletes its
    // programs, and whoever restores the current program afterwards must not meet a dead one.
    glUseProgram(0);
    return last;
}

void Demo::advanceFrameInputs(float beat) {
    const auto now = std::chrono::steady_clock::now();
    // A fixed rate takes the place of the measured one, so the result does not depend on how long
    // a frame takes to draw.
    if (fixedFrameRate) {
        frameContext_.frameRate = *fixedFrameRate;
    } else if (previousFrameTime_) {
        const std::chrono::duration<float> interval = now - *previousFrameTime_;
        // The rate is the inverse of the time since the previous frame: 0.02 seconds gives 50. If
        // no time has passed the former rate is kept, which avoids dividing by zero.
        if (interval.count() > 0.0f) frameContext_.frameRate = 1.0f / interval.count();
    }
    previousFrameTime_ = now;
    // The first frame has no previous beat and advances by 0. A jump back gives a negative
    // advance: from beat 16 to beat 12 it is -4.
    const float advance = previousBeat_ ? beat - *previousBeat_ : 0.0f;
    previousBeat_ = beat;
    frameContext_.beat = beat;
    frameContext_.beatDelta = shaderToyTimeDelta(advance, tempo.bpm, frameContext_.frameRate);
    frameContext_.bpm = tempo.bpm;
    frameContext_.beatOffset = tempo.beatOffset;
    // Shaders count frames from 0 while the serial counts from 1, so the first frame has frame 0
    // and serial 1.
    frameContext_.frame = static_cast<int32_t>(renderedFrames - 1);
    frameContext_.serial = renderedFrames;
    // Without a fixed date the field is cleared, so a date set for an earlier frame does not
    // linger.
    if (frameDate) frameContext_.date = shaderToyDateAt(*frameDate);
    else frameContext_.date.reset();
}

void Demo::uploadChannelInputs() {
    // Only what some channel reads is uploaded; a project without such channels does nothing.
    bool keys = false, sound = false;
    for (const auto& effect : effects) {
        if (!effect) continue;
        for (const EffectChannel& channel : effect->channels) {
            keys = keys || channel.source == ChannelSource::Keyboard;
            sound = sound || channel.source == ChannelSource::Sound;
        }
    }
    if (!keys && !sound) return;
    // The texture is passed by reference to its member, so it is created on first use and reused
    // afterwards. With dataOnly none is created and the member stays 0.
    auto upload = [this](uint32_t& texture, int width, int height, const uint8_t* texels) {
        glActiveTexture(GL_TEXTURE0);
        if (texture == 0 && !loadOptions.dataOnly) texture = makeByteTexture(width, height);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The rows are packed one byte per texel without padding, which the usual alignment of 4
        // would misread for widths not divisible by 4. The usual value is restored afterwards.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, texels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    if (keys) upload(keyboardTexture_, ShaderToyKeyboard::Width, ShaderToyKeyboard::Height, keyboard.texels().data());
    if (sound) {
        // ShaderToy's sound picture is 512 texels wide: every second texel of ours, one byte each.
        const SoundPicture& picture = currentSoundPicture();
        // Takes the first of the four bytes of every second texel. For row 1 and x = 1 the source
        // is (1024 + 2) * 4 = 4104 and the target is 512 + 1 = 513.
        std::array<uint8_t, 512 * 2> spectrum{};
        for (std::size_t row = 0; row < 2; ++row)
            for (std::size_t x = 0; x < 512; ++x)
                spectrum[row * 512 + x] =
                    picture.spectrum[(row * static_cast<std::size_t>(SoundTextureWidth) + 2 * x) * 4];
        upload(spectrumTexture_, 512, 2, spectrum.data());
    }
    frameContext_.keyboardTexture = keyboardTexture_;
    frameContext_.spectrumTexture = spectrumTexture_;
}

// Uses a context of its own holding only the present beat and tempo, so frameContext_ and the
// frame counters are not disturbed by priming.
void Demo::primeEffects() {
    RenderContext context;
    context.beat = shell().currentBeat;
    context.bpm = tempo.bpm;
    context.beatOffset = tempo.beatOffset;
    primeEffectList(effects, context);
}

// Lets rendering go on as if earlier frames had been drawn here. After continueFramesAt(100,
// 15.5), a frame at beat 16 gets frame 100, serial 101 and an advance of 0.5 beats. Without a
// previous beat the advance is 0.
void Demo::continueFramesAt(uint64_t framesBefore, std::optional<float> previousBeat) {
    renderedFrames = framesBefore;
    previousBeat_ = previousBeat;
}

// The namespace is needed, because inside the class the plain name means this method, which takes
// no argument.
void Demo::startMusic() { velloran::startMusic(music.data); }

}  // namespace velloran
