#include "editor/EditorState.h"

namespace velloran {

EditorState& editorState() {
    static EditorState state;
    return state;
}

void forgetObject(Selections& s, ObjectKind kind, const void* object) {
    switch (kind) {
    case ObjectKind::Event:
        if (s.selectedEvent == object) {
            s.selectedEvent = nullptr;
            s.selectedVariableIndex = -1;
            s.selectedUniform = nullptr;
            s.selectedFontTexture = nullptr;
        }
        s.selectedEventIndex = s.selectedEvent ? s.selectedEventIndex : 0;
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
        if (s.selectedFontTexture == object) s.selectedFontTexture = nullptr;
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

}  // namespace velloran
