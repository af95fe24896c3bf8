#include "editor/EffectCommands.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "editor/EditorState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/EffectChannels.h"
#include "render/FontTexture.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

template <class T>
void dropUnlessIn(const std::vector<std::unique_ptr<T>>& collection, T*& pointer) {
    if (indexOfObject(collection, pointer) < 0) pointer = nullptr;
}

// The lists' channels (an effect that binds the ShaderToy way) follow every change of the list.
template <class T>
void swapEntries(Effect& effect, ChannelSource source, std::vector<T*>& list, std::size_t a, std::size_t b) {
    if (a >= list.size() || b >= list.size() || a == b) return;
    std::swap(list[a], list[b]);
    channelsAfterSwap(effect.channels, source, static_cast<int32_t>(a), static_cast<int32_t>(b));
}

template <class T>
void eraseAll(Effect& effect, ChannelSource source, std::vector<T*>& list, const T* object) {
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] != object) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        channelsAfterErase(effect.channels, source, static_cast<int32_t>(i));
    }
}

}  // namespace

void lookUpSceneUniforms(Effect& effect) {
    if (effect.scene && effect.program) effect.scene->lookupUniforms(effect.program->programId);
}

bool effectMatchesFilter(std::string_view name, std::string_view filter) {
    if (filter.empty()) return true;
    return !name.empty() && name.find(filter) != std::string_view::npos;
}

int effectIndex(const Demo& demo, const Effect* effect) { return indexOfObject(demo.effects, effect); }

Effect* addUntitledEffect(Demo& demo) {
    return addObject(demo, std::make_unique<Effect>(freeName(demo, ObjectKind::Effect, "untitled effect")));
}

void deleteSelectedEffect(Demo& demo, Selections& selections) {
    const int index = effectIndex(demo, selections.selectedEffect);
    if (index < 0) return;
    // The removal clears every reference to the effect; dropping what it returns destroys it.
    removeObject(demo, ObjectKind::Effect, static_cast<std::size_t>(index));
    selections.selectedEffect = nullptr;
}

std::string renameEffect(Demo& demo, Effect& effect, std::string name) {
    const int index = effectIndex(demo, &effect);
    if (index < 0) return {};
    return renameIfFree(demo, ObjectKind::Effect, static_cast<std::size_t>(index), std::move(name));
}

Event* addEffectEvent(Demo& demo, Effect& effect, std::string name) {
    return addObject(demo, std::make_unique<Event>(freeName(demo, ObjectKind::Event, name), &effect, 0.0f, 64.0f));
}

void setEffectProgram(Demo& demo, Effect& effect, ShaderProgram* program) {
    effect.program = program;
    effect.buildQuad();
    lookUpSceneUniforms(effect);
    markChanged(demo);
}

void setEffectScene(Demo& demo, Effect& effect, Scene* scene) {
    effect.scene = scene;
    lookUpSceneUniforms(effect);
    markChanged(demo);
}

bool requestProgramEdit(const Demo& demo, const Effect& effect, EditorState& state) {
    const int index = indexOfObject(demo.shaders, static_cast<const ShaderProgram*>(effect.program));
    if (index < 0) return false;
    state.selections.requestedProgramIndex = index;
    state.windows.showShaderEditor = true;
    return true;
}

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

std::optional<std::string> addInputEffect(Demo& demo, Effect& effect, Effect* input) {
    if (!input) return std::nullopt;
    if (input == &effect) return "\"" + effect.name + "\" cannot be its own input effect";
    if (inputWouldMakeCycle(effect, *input))
        return "\"" + input->name + "\" already takes \"" + effect.name + "\" as an input: adding it would make a cycle";
    effect.inputEffects.push_back(input);
    markChanged(demo);
    return std::nullopt;
}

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
    switch (list) {
        case EffectList::Textures: swapEntries(effect, ChannelSource::Texture, effect.textures, a, b); break;
        case EffectList::FontTextures: swapEntries(effect, ChannelSource::FontTexture, effect.fontTextures, a, b); break;
        case EffectList::InputEffects: swapEntries(effect, ChannelSource::Effect, effect.inputEffects, a, b); break;
    }
    markChanged(demo);
}

void dropStaleEffectManagerChoices(const Demo& demo, EditorState& state) {
    if (effectIndex(demo, state.selections.selectedEffect) < 0) state.selections.selectedEffect = nullptr;
    ManagerWindowsState& m = state.managers;
    dropUnlessIn(demo.textures, m.textureToAdd);
    dropUnlessIn(demo.fontTextures, m.fontTextureToAdd);
    dropUnlessIn(demo.effects, m.effectToAdd);
}

}  // namespace velloran
