/*
 * Carries out the edits on effects: creating, renaming and deleting them, filling their input
 * lists and binding shader channels. A channel stores a source and an index into that source's
 * list, so the lists and the channels have to change together; swaps and removals go through
 * helpers that do both. Before a channel is bound, the sampler type its source offers is checked
 * against the one the shader declares. An edit that can be refused returns the text to show, and a
 * refusal leaves the effect as it was. Functions that write to an effect's settings or lists also
 * mark the demo as changed.
 */
#include "editor/EffectCommands.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "editor/EditorState.h"
#include "editor/ResourceCommands.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/ShaderToySource.h"
#include "render/EffectChannels.h"
#include "render/FontTexture.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

// Takes the pointer by reference, so the caller's own field becomes null when the collection no
// longer holds the object.
template <class T>
void dropUnlessIn(const std::vector<std::unique_ptr<T>>& collection, T*& pointer) {
    if (indexOfObject(collection, pointer) < 0) pointer = nullptr;
}

// The lists' channels (an effect that binds the ShaderToy way) follow every change of the list.
template <class T>
void swapEntries(Effect& effect, ChannelSource source, std::vector<T*>& list, std::size_t a, std::size_t b) {
    // Indexes past the end are ignored. The type is unsigned, so a caller's 0 - 1 wraps to a huge
    // value and is caught here too.
    if (a >= list.size() || b >= list.size() || a == b) return;
    std::swap(list[a], list[b]);
    channelsAfterSwap(effect.channels, source, static_cast<int32_t>(a), static_cast<int32_t>(b));
}

// Removes every occurrence, walking from the back so that an erase shifts only entries already
// visited. For A, B, A without A, the channels are told of index 2 and then index 0, each correct
// at the moment of its erase. The loop tests before it decrements, so an empty list ends at once.
template <class T>
void eraseAll(Effect& effect, ChannelSource source, std::vector<T*>& list, const T* object) {
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] != object) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        channelsAfterErase(effect.channels, source, static_cast<int32_t>(i));
    }
}

}  // namespace

// The lookup is tied to one program's id, so it has to be repeated whenever the effect's program
// or its scene changes. With either one absent there is nothing to look up.
void lookUpSceneUniforms(Effect& effect) {
    if (effect.scene && effect.program) effect.scene->lookupUniforms(effect.program->programId);
}

// An empty filter lists everything, unnamed effects included. Otherwise the match is a
// case-sensitive substring: "low" finds "Glow", but "glow" does not.
bool effectMatchesFilter(std::string_view name, std::string_view filter) {
    if (filter.empty()) return true;
    return !name.empty() && name.find(filter) != std::string_view::npos;
}

// A negative result means the demo does not hold the effect, which the callers here use as their
// membership test.
int effectIndex(const Demo& demo, const Effect* effect) { return indexOfObject(demo.effects, effect); }

Effect* addUntitledEffect(Demo& demo) {
    return addObject(demo, std::make_unique<Effect>(freeName(demo, ObjectKind::Effect, "untitled effect"), nullptr,
                                                    nullptr, nullptr, false, false, nullptr, demo.loadOptions));
}

void deleteSelectedEffect(Demo& demo, Effect*& selected) {
    const int index = effectIndex(demo, selected);
    if (index < 0) return;
    // The removal clears every reference to the effect; dropping what it returns destroys it.
    removeObject(demo, ObjectKind::Effect, static_cast<std::size_t>(index));
    // The effect is destroyed by now, so the caller's pointer must not keep its address.
    selected = nullptr;
}

// An effect outside the demo gives an empty string and no rename; otherwise the result is whatever
// `renameIfFree` returns.
std::string renameEffect(Demo& demo, Effect& effect, std::string name) {
    const int index = effectIndex(demo, &effect);
    if (index < 0) return {};
    return renameIfFree(demo, ObjectKind::Effect, static_cast<std::size_t>(index), std::move(name));
}

// The name passes through `freeName` first, so the event may end up with a different name from the
// one asked for.
Event* addEffectEvent(Demo& demo, Effect& effect, std::string name) {
    return addObject(demo, std::make_unique<Event>(freeName(demo, ObjectKind::Event, name), &effect, 0.0f, 64.0f));
}

// The pointer is set first because `lookUpSceneUniforms` reads `effect.program`; looked up
// earlier, the scene would be matched to the previous program. A null program skips that lookup.
void setEffectProgram(Demo& demo, Effect& effect, ShaderProgram* program) {
    effect.program = program;
    effect.buildQuad();
    lookUpSceneUniforms(effect);
    markChanged(demo);
}

// The program stays the same, so only the scene's uniforms are looked up again and the quad is not
// rebuilt.
void setEffectScene(Demo& demo, Effect& effect, Scene* scene) {
    effect.scene = scene;
    lookUpSceneUniforms(effect);
    markChanged(demo);
}

// The membership test comes first because `selectObject` ignores an unknown object without saying
// so. On false, neither the request nor the window flag has been touched.
bool requestProgramEdit(const Demo& demo, const Effect& effect, EditorState& state) {
    if (indexOfObject(demo.shaders, static_cast<const ShaderProgram*>(effect.program)) < 0) return false;
    selectObject(state, demo, ObjectKind::ShaderProgram, effect.program);
    state.windows.showShaderEditor = true;
    return true;
}

// Appending leaves the existing indexes valid, so no channel needs renumbering. The same texture
// may be added more than once; null is ignored and does not mark the demo as changed.
void addEffectTexture(Demo& demo, Effect& effect, Texture* texture) {
    if (!texture) return;
    effect.textures.push_back(texture);
    markChanged(demo);
}

void addEffectFontTexture(Demo& demo, Effect& effect, FontTexture* fontTexture) {
    if (!fontTexture) return;
    effect.fontTextures.push_back(fontTexture);
    markChanged(demo);
}

// Asks whether `effect` can be reached from `input` by following input effects. If B already takes
// A, then testing B as an input of A starts at B, reaches A and returns true. An effect tested
// against itself is also true, at the first step.
bool inputWouldMakeCycle(const Effect& effect, const Effect& input) {
    // A loaded project may already hold a cycle elsewhere; the visited set keeps the walk finite.
    std::vector<const Effect*> pending{&input};
    std::unordered_set<const Effect*> visited;
    while (!pending.empty()) {
        const Effect* current = pending.back();
        pending.pop_back();
        if (current == &effect) return true;
        if (!visited.insert(current).second) continue;
        for (const Effect* next : current->inputEffects)
            if (next) pending.push_back(next);
    }
    return false;
}

// Null adds nothing and returns the same empty result as success. This is stricter than
// `setChannelEffect`, which lets float targets close a loop.
std::optional<std::string> addInputEffect(Demo& demo, Effect& effect, Effect* input) {
    if (!input) return std::nullopt;
    // Tested before the walk, which would also catch this case but lead to the less fitting
    // message about a cycle.
    if (input == &effect) return "\"" + effect.name + "\" cannot be its own input effect";
    if (inputWouldMakeCycle(effect, *input))
        return "\"" + input->name + "\" already takes \"" + effect.name +
               "\" as an input: adding it would make a cycle";
    effect.inputEffects.push_back(input);
    markChanged(demo);
    return std::nullopt;
}

// Takes out every occurrence of the texture, not just the first, and channels reading later
// entries are adjusted along with the list.
void removeEffectTexture(Demo& demo, Effect& effect, const Texture* texture) {
    eraseAll(effect, ChannelSource::Texture, effect.textures, texture);
    markChanged(demo);
}

void removeEffectFontTexture(Demo& demo, Effect& effect, const FontTexture* fontTexture) {
    eraseAll(effect, ChannelSource::FontTexture, effect.fontTextures, fontTexture);
    markChanged(demo);
}

void removeInputEffect(Demo& demo, Effect& effect, const Effect* input) {
    eraseAll(effect, ChannelSource::Effect, effect.inputEffects, input);
    markChanged(demo);
}

void swapEffectListEntries(Demo& demo, Effect& effect, EffectList list, std::size_t a, std::size_t b) {
    // The source passed along must belong to the list being swapped, since channels name their
    // list by source.
    switch (list) {
        case EffectList::Textures: swapEntries(effect, ChannelSource::Texture, effect.textures, a, b); break;
        case EffectList::FontTextures:
            swapEntries(effect, ChannelSource::FontTexture, effect.fontTextures, a, b);
            break;
        case EffectList::InputEffects: swapEntries(effect, ChannelSource::Effect, effect.inputEffects, a, b); break;
    }
    markChanged(demo);
}

namespace {

// The default stands for `Effect`: the callers ask only about sources that have a list.
const char* listEntryKind(ChannelSource source) {
    switch (source) {
        case ChannelSource::Texture: return "texture";
        case ChannelSource::FontTexture: return "font texture";
        default: return "effect";
    }
}

// The size of `source`'s list in the effect; -1 for a source without a list.
int listSize(const Effect& effect, ChannelSource source) {
    // -1 differs from 0 on purpose: an empty list has no valid index, while a source without a
    // list needs no index at all.
    switch (source) {
        case ChannelSource::Texture: return static_cast<int>(effect.textures.size());
        case ChannelSource::FontTexture: return static_cast<int>(effect.fontTextures.size());
        case ChannelSource::Effect: return static_cast<int>(effect.inputEffects.size());
        default: return -1;
    }
}

// The name of the entry the channel reads; null when its index names no entry.
const std::string* entryName(const Effect& effect, const EffectChannel& channel) {
    // A source without a list has size -1, so any index fails this test and the result is null. An
    // entry that is itself null also has no name.
    if (channel.index < 0 || channel.index >= listSize(effect, channel.source)) return nullptr;
    const auto at = static_cast<std::size_t>(channel.index);
    switch (channel.source) {
        case ChannelSource::Texture: return effect.textures[at] ? &effect.textures[at]->name : nullptr;
        case ChannelSource::FontTexture: return effect.fontTextures[at] ? &effect.fontTextures[at]->name : nullptr;
        case ChannelSource::Effect: return effect.inputEffects[at] ? &effect.inputEffects[at]->name : nullptr;
        default: return nullptr;
    }
}

// An empty type on either side means unknown or nothing to read, and refuses nothing. If the
// shader declares "samplerCube" and the channel would read an effect that offers "sampler2D", the
// two differ and the refusal text is returned.
std::optional<std::string> refusalFor(const Effect& effect, std::size_t n, const EffectChannel& channel,
                                      const std::string& declared) {
    const std::string reads = channelSourceSampler(effect, channel);
    if (reads.empty() || declared.empty() || reads == declared) return std::nullopt;
    return "\"" + effect.name + "\" iChannel" + std::to_string(n) + " is a " + declared +
           " in its shader: it cannot read " + describeChannel(effect, channel) + " (a " + reads + ")";
}

// Reads the declared type from the effect's shader; a caller that already has it uses the overload
// above.
std::optional<std::string> refusalFor(const Effect& effect, std::size_t n, const EffectChannel& channel) {
    return refusalFor(effect, n, channel, declaredChannelSampler(effect, n));
}

// Channel `n` reads `entry` of `list` (`source`'s list): its first entry there, or a new one
// appended and taken out again when the channel refuses it.
template <class T>
std::optional<std::string> setChannelEntry(Demo& demo, Effect& effect, std::size_t n, ChannelSource source,
                                           std::vector<T*>& list, T* entry) {
    const auto found = std::find(list.begin(), list.end(), entry);
    if (found != list.end())
        return setChannelSource(demo, effect, n, source, static_cast<int32_t>(found - list.begin()));
    // The entry has to be in the list before the channel is set, because `setChannelSource` checks
    // the index against the list's size: with two entries, index 2 is valid only after the append.
    list.push_back(entry);
    auto refusal = setChannelSource(demo, effect, n, source, static_cast<int32_t>(list.size() - 1));
    if (refusal) list.pop_back();
    return refusal;
}

// Grows the list up to channel `n`, filling any gap with default channels. Callers check `n`
// against `EffectChannelCount` first. The reference holds only until the list is next resized.
EffectChannel& channelAt(Effect& effect, std::size_t n) {
    if (effect.channels.size() <= n) effect.channels.resize(n + 1, EffectChannel{});
    return effect.channels[n];
}

std::string channelPastEnd(std::size_t n) {
    return "There is no iChannel" + std::to_string(n) + ": channels run from iChannel0 to iChannel" +
           std::to_string(EffectChannelCount - 1);
}

}  // namespace

// Sources with a list leave the switch and share the code below, which needs a valid entry to
// name.
std::string describeChannel(const Effect& effect, const EffectChannel& channel) {
    switch (channel.source) {
        case ChannelSource::None: return "nothing";
        case ChannelSource::Keyboard: return "keyboard";
        case ChannelSource::Sound: return "sound";
        case ChannelSource::CubeStandIn: return "cube map stand-in";
        case ChannelSource::VolumeStandIn: return "3-D noise stand-in";
        case ChannelSource::Texture:
        case ChannelSource::FontTexture:
        case ChannelSource::Effect: break;
    }
    const std::string* name = entryName(effect, channel);
    if (!name) return std::string("nothing (its ") + listEntryKind(channel.source) + " was removed)";
    std::string text = std::string(listEntryKind(channel.source)) + " " + *name;
    // An effect found in its own input list reads the picture it drew a frame earlier, so the text
    // says so.
    if (channel.source == ChannelSource::Effect &&
        effect.inputEffects[static_cast<std::size_t>(channel.index)] == &effect)
        text += " (previous frame)";
    return text;
}

std::array<std::string, EffectChannelCount> declaredChannelSamplers(const Effect& effect) {
    std::array<std::string, EffectChannelCount> types;
    if (!effect.program) return types;
    // Calls the overload that takes shader source text, not this function again.
    types = velloran::declaredChannelSamplers(effect.program->fragmentSource);
    // With a program, an undeclared channel counts as "sampler2D" and is still checked. Without a
    // program the types stay empty, and an empty type refuses nothing.
    for (std::string& type : types)
        if (type.empty()) type = "sampler2D";
    return types;
}

// Works out the types of all channels to return one, so code that needs several is better served
// by `declaredChannelSamplers`. An `n` past the end gives an empty type.
std::string declaredChannelSampler(const Effect& effect, std::size_t n) {
    return n < EffectChannelCount ? declaredChannelSamplers(effect)[n] : std::string();
}

// Both flags are needed for a cube map; `cubeTarget` without `floatTarget` still counts as
// "sampler2D".
std::string effectSampler(const Effect& input) {
    return input.floatTarget && input.cubeTarget ? "samplerCube" : "sampler2D";
}

// For an effect the type depends on that input's own target flags; for other sources it follows
// from the source alone.
std::string channelSourceSampler(const Effect& effect, const EffectChannel& channel) {
    if (channel.source == ChannelSource::None) return {};
    if (channel.source == ChannelSource::Effect) {
        if (channel.index < 0 || channel.index >= listSize(effect, channel.source)) return {};
        const Effect* input = effect.inputEffects[static_cast<std::size_t>(channel.index)];
        return input ? effectSampler(*input) : std::string();
    }
    // A list source whose entry is missing offers no type. Sources without a list have size -1 and
    // go on to the next line.
    if (listSize(effect, channel.source) >= 0 && entryName(effect, channel) == nullptr) return {};
    return channelSamplerType(channel.source);
}

// Taking the declared type as a parameter lets a caller scan the shader once and then check
// several channels. A channel the effect does not have cannot mismatch.
std::optional<std::string> channelMismatch(const Effect& effect, std::size_t n, const std::string& declared) {
    if (n >= effect.channels.size()) return std::nullopt;
    return refusalFor(effect, n, effect.channels[n], declared);
}

std::optional<std::string> channelMismatch(const Effect& effect, std::size_t n) {
    return channelMismatch(effect, n, declaredChannelSampler(effect, n));
}

std::optional<std::string> setChannelSource(Demo& demo, Effect& effect, std::size_t n, ChannelSource source,
                                            int32_t index) {
    if (n >= EffectChannelCount) return channelPastEnd(n);
    const int size = listSize(effect, source);
    // Sources without a list ignore the caller's index and store 0.
    if (size < 0) index = 0;
    else if (index < 0 || index >= size)
        return "\"" + effect.name + "\" has no " + listEntryKind(source) + " " + std::to_string(index) + " to read";
    // Works on a copy that starts from the present channel, so its filter, wrap and flip settings
    // survive a change of source.
    EffectChannel changed = n < effect.channels.size() ? effect.channels[n] : EffectChannel{};
    changed.source = source;
    changed.index = index;
    if (auto refusal = refusalFor(effect, n, changed)) return refusal;
    // Reached only after the checks, so a refused change does not even lengthen the channel list.
    channelAt(effect, n) = changed;
    markChanged(demo);
    return std::nullopt;
}

std::optional<std::string> setChannelTexture(Demo& demo, Effect& effect, std::size_t n, Texture* texture) {
    if (!texture) return std::nullopt;
    if (n >= EffectChannelCount) return channelPastEnd(n);
    return setChannelEntry(demo, effect, n, ChannelSource::Texture, effect.textures, texture);
}

std::optional<std::string> setChannelEffect(Demo& demo, Effect& effect, std::size_t n, Effect* input) {
    if (!input) return std::nullopt;
    if (n >= EffectChannelCount) return channelPastEnd(n);
    // An input already in the list skips the two tests below, because binding a channel to it adds
    // no new link between effects.
    const bool listed =
        std::find(effect.inputEffects.begin(), effect.inputEffects.end(), input) != effect.inputEffects.end();
    if (!listed && input == &effect && !effect.floatTarget)
        return "\"" + effect.name +
               "\" reads its own previous frame only as a float target: turn on \"Float target\" first";
    // Only an input that is not a float target is tested for a cycle, so two effects may read each
    // other when the newly added one is a float target.
    if (!listed && input != &effect && !input->floatTarget && inputWouldMakeCycle(effect, *input))
        return "\"" + input->name + "\" already reads \"" + effect.name + "\": reading it back would make a cycle";
    return setChannelEntry(demo, effect, n, ChannelSource::Effect, effect.inputEffects, input);
}

std::optional<std::string> importChannelTexture(Demo& demo, Effect& effect, std::size_t n, const std::string& path) {
    if (n >= EffectChannelCount) return channelPastEnd(n);
    // Checked before the import, so that an image the channel cannot read is not added to the
    // project.
    const std::string declared = declaredChannelSampler(effect, n);
    if (!declared.empty() && declared != "sampler2D")
        return "\"" + effect.name + "\" iChannel" + std::to_string(n) + " is a " + declared +
               " in its shader: it cannot read the image " + path;
    // A texture already named by this path is reused instead of being imported a second time.
    for (const auto& texture : demo.textures)
        if (texture->name == path) return setChannelTexture(demo, effect, n, texture.get());
    const ImportOutcome outcome = importTexture(demo, path);
    if (!outcome.added) return outcome.message;
    // Relies on the import having put the new texture at the end of the demo's list.
    if (auto refusal = setChannelTexture(demo, effect, n, demo.textures.back().get())) return refusal;
    // An import can succeed and still have something to report, so text returned from here does
    // not always mean that the channel was left unbound.
    if (outcome.message.empty()) return std::nullopt;
    return outcome.message;
}

void setChannelFilter(Demo& demo, Effect& effect, std::size_t n, ChannelFilter filter) {
    if (n >= EffectChannelCount) return;
    channelAt(effect, n).filter = filter;
    markChanged(demo);
}

void setChannelWrap(Demo& demo, Effect& effect, std::size_t n, ChannelWrap wrap) {
    if (n >= EffectChannelCount) return;
    channelAt(effect, n).wrap = wrap;
    markChanged(demo);
}

void setChannelVflip(Demo& demo, Effect& effect, std::size_t n, bool vflip) {
    if (n >= EffectChannelCount) return;
    channelAt(effect, n).vflip = vflip;
    markChanged(demo);
}

// Gives an effect without channels one channel per list entry: textures first, then font textures,
// then input effects. With two textures and one input effect, channels 0 and 1 read textures 0 and
// 1, and channel 2 reads effect 0. An effect that already has channels is left alone.
std::optional<std::string> useChannels(Demo& demo, Effect& effect) {
    if (!effect.channels.empty()) return std::nullopt;
    if (effect.feedback || effect.screenTexture)
        return "\"" + effect.name + "\" reads " + (effect.feedback ? "its own last picture" : "the screen") +
               ", which no channel offers: turn that off first";
    std::vector<EffectChannel> channels;
    auto add = [&](ChannelSource source, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            EffectChannel channel;
            channel.source = source;
            channel.index = static_cast<int32_t>(i);
            channel.filter = ChannelFilter::Nearest;
            channels.push_back(channel);
        }
    };
    add(ChannelSource::Texture, effect.textures.size());
    add(ChannelSource::FontTexture, effect.fontTextures.size());
    add(ChannelSource::Effect, effect.inputEffects.size());
    // Only pads a short list with default channels; a longer one keeps all its entries.
    if (channels.size() < EffectChannelCount) channels.resize(EffectChannelCount, EffectChannel{});
    effect.channels = std::move(channels);
    markChanged(demo);
    return std::nullopt;
}

std::optional<std::string> setEffectFloatTarget(Demo& demo, Effect& effect, bool on) {
    if (effect.floatTarget == on) return std::nullopt;
    // `effectSampler` reports a cube map only while both flags are on, so the float target cannot
    // be switched off beneath it.
    if (!on && effect.cubeTarget)
        return "\"" + effect.name + "\" draws a cube map, which needs its own target: it stays a float target";
    effect.floatTarget = on;
    markChanged(demo);
    return std::nullopt;
}

void setEffectOpaque(Demo& demo, Effect& effect, bool on) {
    // Setting the value it already has returns early, so the demo is not marked as changed for
    // nothing.
    if (effect.opaque == on) return;
    effect.opaque = on;
    markChanged(demo);
}

void setEffectTimeInSeconds(Demo& demo, Effect& effect, bool on) {
    if (effect.timeInSeconds == on) return;
    effect.timeInSeconds = on;
    markChanged(demo);
}

// `forgetObject` clears only the selected effect, so the choices waiting to be added are checked
// here against the demo's collections, and those no longer found become null.
void dropStaleEffectManagerChoices(const Demo& demo, EditorState& state) {
    EffectManagerView& m = state.effectManager;
    if (effectIndex(demo, m.selected) < 0) m.selected = nullptr;
    dropUnlessIn(demo.textures, m.textureToAdd);
    dropUnlessIn(demo.fontTextures, m.fontTextureToAdd);
    dropUnlessIn(demo.effects, m.effectToAdd);
    dropUnlessIn(demo.effects, m.channelImportEffect);
}

}  // namespace velloran
