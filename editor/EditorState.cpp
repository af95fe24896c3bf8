#include "editor/EditorState.h"

#include <type_traits>

#include "audio/AudioSample.h"
#include "editor/EditorRunState.h"
#include "persistence/Data.h"
#include "platform/Installed.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "render/Model.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

EditorState& editorState() { return installed<EditorRunState>().state; }

void forgetObject(Selections& s, ObjectKind kind, const void* object) {
    switch (kind) {
        case ObjectKind::Event:
            if (s.selectedEvent == object) {
                s.selectedEvent = nullptr;
                s.selectedVariableIndex = -1;
                s.selectedUniform = nullptr;
                s.selectedVariableFontTexture = nullptr;
            }
            s.selectedEventIndex = s.selectedEvent ? s.selectedEventIndex : 0;
            std::erase_if(s.timelineSelection, [object](const Event* event) { return event == object; });
            break;
        case ObjectKind::Effect:
            if (s.selectedEffect == object) s.selectedEffect = nullptr;
            s.requestedEffectIndex = -1;
            break;
        case ObjectKind::ShaderProgram:
            s.selectedProgramIndex = -1;
            s.requestedProgramIndex = -1;
            break;
        case ObjectKind::Texture: s.selectedTextureIndex = -1; break;
        case ObjectKind::AudioSample:
            s.selectedSampleIndex = -1;
            s.requestedSampleIndex = -1;
            break;
        case ObjectKind::EventGroup:
            if (s.selectedGroup == object) s.selectedGroup = nullptr;
            if (!s.selectedGroup) s.selectedGroupIndex = 0;
            s.requestedGroupIndex = -1;
            break;
        case ObjectKind::Font: s.selectedFontIndex = -1; break;
        case ObjectKind::FontTexture:
            if (s.selectedVariableFontTexture == object) s.selectedVariableFontTexture = nullptr;
            break;
        case ObjectKind::Data: s.selectedDataIndex = -1; break;
        case ObjectKind::Model: s.selectedModelIndex = -1; break;
        case ObjectKind::Scene:
            s.selectedSceneIndex = -1;
            s.selectedNode = nullptr;  // nodes belong to their scene
            break;
    }
}

void forgetProject(Selections& selections) { selections = Selections{}; }

void selectNewEvent(EditorState& state, Demo& demo, Event* event) {
    if (!event) return;
    selectObject(state, demo, ObjectKind::Event, event);
    state.selections.timelineSelection.assign(1, event);
}

void selectObject(EditorState& state, Demo& demo, ObjectKind kind, const void* object) {
    Selections& s = state.selections;
    auto indexIn = [&](const auto& collection) {
        using T = typename std::decay_t<decltype(collection)>::value_type::element_type;
        return indexOfObject(collection, static_cast<const T*>(object));
    };
    switch (kind) {
        case ObjectKind::Event: {
            const int index = indexIn(demo.events);
            if (index < 0) return;
            s.selectedEvent = demo.events[static_cast<std::size_t>(index)].get();
            s.selectedEventIndex = index;
            s.selectedVariableIndex = -1;
            s.selectedUniform = nullptr;
            s.selectedVariableFontTexture = nullptr;
            break;
        }
        case ObjectKind::Effect: {
            const int index = indexIn(demo.effects);
            if (index >= 0) s.selectedEffect = demo.effects[static_cast<std::size_t>(index)].get();
            break;
        }
        case ObjectKind::ShaderProgram:
            // The shader editor switches its pane to a requested program on its next frame.
            if (const int index = indexIn(demo.shaders); index >= 0) s.requestedProgramIndex = index;
            break;
        case ObjectKind::Texture:
            if (const int index = indexIn(demo.textures); index >= 0) s.selectedTextureIndex = index;
            break;
        case ObjectKind::AudioSample:
            if (const int index = indexIn(demo.audioSamples); index >= 0) s.selectedSampleIndex = index;
            break;
        case ObjectKind::EventGroup: {
            const int index = indexIn(demo.eventGroups);
            if (index < 0) return;
            s.selectedGroup = demo.eventGroups[static_cast<std::size_t>(index)].get();
            s.selectedGroupIndex = index;
            break;
        }
        case ObjectKind::Font:
            if (const int index = indexIn(demo.fonts); index >= 0) s.selectedFontIndex = index;
            break;
        case ObjectKind::FontTexture:
            if (const int index = indexIn(demo.fontTextures); index >= 0)
                state.managers.selectedFontTexture = demo.fontTextures[static_cast<std::size_t>(index)].get();
            break;
        case ObjectKind::Data:
            if (const int index = indexIn(demo.datas); index >= 0) s.selectedDataIndex = index;
            break;
        case ObjectKind::Model:
            if (const int index = indexIn(demo.models); index >= 0) s.selectedModelIndex = index;
            break;
        case ObjectKind::Scene:
            if (const int index = indexIn(demo.scenes); index >= 0) {
                s.selectedSceneIndex = index;
                s.selectedNode = nullptr;
            }
            break;
    }
}

}  // namespace velloran
