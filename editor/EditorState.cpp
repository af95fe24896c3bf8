/*
 * Keeps the windows' selections in step with the objects of the current project. Some selections
 * are pointers, which a removal clears only where they name the removed object; others are
 * indexes, which are reset to -1 on any removal of their kind, since the entries behind it may
 * have moved. One function handles a single removal and another a change of project, while
 * selecting first looks the object up in the project's collections and does nothing when it is not
 * there. A newly made event takes that same path and then becomes the timeline's selection too.
 */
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

namespace {

// Both pointers describe a variable picked within the selected event, so they are cleared whenever
// that event is replaced or goes away.
void forgetVariableSelection(EventManagerState& view) {
    view.selectedUniform = nullptr;
    view.selectedVariableFontTexture = nullptr;
}

}  // namespace

// `object` is only compared by address and never read, so this function does not depend on its
// contents.
void forgetObject(EditorState& state, ObjectKind kind, const void* object) {
    switch (kind) {
        case ObjectKind::Event:
            if (state.eventManager.selectedEvent == object) {
                state.eventManager.selectedEvent = nullptr;
                // The variable selection goes only with the event it was made in; removing some
                // other event leaves both as they are.
                forgetVariableSelection(state.eventManager);
            }
            // The timeline has its own selection, which may hold several events: only the removed
            // one is taken out and the rest stay selected.
            std::erase_if(state.timelineSelection, [object](const Event* event) { return event == object; });
            break;
        case ObjectKind::Effect:
            if (state.effectManager.selected == object) state.effectManager.selected = nullptr;
            break;
        case ObjectKind::ShaderProgram:
            // An index cannot be compared with the object. With program 3 shown, removing program
            // 1 would leave index 3 naming what used to be program 4. The request is reset as
            // well, or the editor could switch to the wrong program on its next frame.
            state.shaderEditor.selectedProgramIndex = -1;
            state.shaderEditor.requestedProgramIndex = -1;
            break;
        case ObjectKind::Texture: state.textureManager.selected = -1; break;
        case ObjectKind::AudioSample: state.sampleManager.selected = -1; break;
        case ObjectKind::EventGroup:
            if (state.eventGroupManager.selected == object) state.eventGroupManager.selected = nullptr;
            break;
        case ObjectKind::Font: state.fontManager.selectedFont = -1; break;
        case ObjectKind::FontTexture:
            // A font texture can be selected in two windows at once, so each pointer is checked on
            // its own.
            if (state.eventManager.selectedVariableFontTexture == object)
                state.eventManager.selectedVariableFontTexture = nullptr;
            if (state.fontManager.selectedFontTexture == object) state.fontManager.selectedFontTexture = nullptr;
            break;
        case ObjectKind::Data: state.dataManager.selected = -1; break;
        case ObjectKind::Model: state.modelManager.selected = -1; break;
        case ObjectKind::Scene:
            state.sceneManager.selected = -1;
            state.sceneManager.selectedNode = nullptr;  // nodes belong to their scene
            break;
    }
}

// Clears without comparing, because no object of the old project remains valid. A selection added
// to the editor state needs a line here as well as a case in `forgetObject`.
void forgetProject(EditorState& state) {
    state.eventManager.selectedEvent = nullptr;
    forgetVariableSelection(state.eventManager);
    state.timelineSelection.clear();
    state.eventGroupManager.selected = nullptr;
    state.effectManager.selected = nullptr;
    state.shaderEditor.selectedProgramIndex = -1;
    state.shaderEditor.requestedProgramIndex = -1;
    state.dataManager.selected = -1;
    state.textureManager.selected = -1;
    state.sampleManager.selected = -1;
    state.fontManager.selectedFont = -1;
    state.fontManager.selectedFontTexture = nullptr;
    state.modelManager.selected = -1;
    state.sceneManager.selected = -1;
    state.sceneManager.selectedNode = nullptr;
}

// The event must already be in the demo: `selectObject` looks it up, but the timeline's selection
// takes the pointer as given.
void selectNewEvent(EditorState& state, Demo& demo, Event* event) {
    if (!event) return;
    selectObject(state, demo, ObjectKind::Event, event);
    // Replaces whatever was selected before, leaving exactly this one event.
    state.timelineSelection.assign(1, event);
}

void selectObject(EditorState& state, const Demo& demo, ObjectKind kind, const void* object) {
    // The object's place in its collection, or -1 when the project does not hold it.
    auto indexIn = [&](const auto& collection) {
        using T = typename std::decay_t<decltype(collection)>::value_type::element_type;
        // The target type comes from the collection, not from the caller, so `object` must really
        // be of the given `kind`; the compiler cannot check the pairing.
        return indexOfObject(collection, static_cast<const T*>(object));
    };
    // The project's own (non-const) pointer to the object at `index` of `collection`.
    auto at = [](const auto& collection, int index) { return collection[static_cast<std::size_t>(index)].get(); };
    switch (kind) {
        case ObjectKind::Event:
            if (const int index = indexIn(demo.events); index >= 0) {
                EventManagerState& view = state.eventManager;
                view.selectedEvent = at(demo.events, index);
                // This also happens when the same event is selected again.
                forgetVariableSelection(view);
                view.cameraRowDefinitions.clear();  // the rows of the event selected before
            }
            break;
        case ObjectKind::Effect:
            if (const int index = indexIn(demo.effects); index >= 0)
                state.effectManager.selected = at(demo.effects, index);
            break;
        case ObjectKind::ShaderProgram:
            // The shader editor switches its panes to a requested program on its next frame.
            if (const int index = indexIn(demo.shaders); index >= 0) state.shaderEditor.requestedProgramIndex = index;
            break;
        case ObjectKind::Texture:
            if (const int index = indexIn(demo.textures); index >= 0) state.textureManager.selected = index;
            break;
        case ObjectKind::AudioSample:
            if (const int index = indexIn(demo.audioSamples); index >= 0) state.sampleManager.selected = index;
            break;
        case ObjectKind::EventGroup:
            if (const int index = indexIn(demo.eventGroups); index >= 0)
                state.eventGroupManager.selected = at(demo.eventGroups, index);
            break;
        case ObjectKind::Font:
            if (const int index = indexIn(demo.fonts); index >= 0) state.fontManager.selectedFont = index;
            break;
        // Sets the Font Manager's selection only; the font texture picked for an event's variable
        // stays.
        case ObjectKind::FontTexture:
            if (const int index = indexIn(demo.fontTextures); index >= 0)
                state.fontManager.selectedFontTexture = at(demo.fontTextures, index);
            break;
        case ObjectKind::Data:
            if (const int index = indexIn(demo.datas); index >= 0) state.dataManager.selected = index;
            break;
        case ObjectKind::Model:
            if (const int index = indexIn(demo.models); index >= 0) state.modelManager.selected = index;
            break;
        case ObjectKind::Scene:
            if (const int index = indexIn(demo.scenes); index >= 0) {
                state.sceneManager.selected = index;
                state.sceneManager.selectedNode = nullptr;
            }
            break;
    }
}

}  // namespace velloran
