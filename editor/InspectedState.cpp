#include "editor/InspectedState.h"

#include <algorithm>

#include "editor/EditorState.h"
#include "editor/EffectCommands.h"
#include "editor/ResourceCommands.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Camera.h"
#include "render/Effect.h"
#include "render/FontTexture.h"
#include "render/Node.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/UniformDef.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

CameraFields cameraFields(const Camera* camera) {
    if (!camera) return {};
    return {true,          camera->position, camera->direction, camera->up, camera->aspect,
            camera->fov,   camera->znear,    camera->zfar,      camera->direction_mode};
}

void applyCamera(Camera* camera, const CameraFields& fields) {
    if (!camera || !fields.present) return;
    camera->position = fields.position;
    camera->direction = fields.direction;
    camera->up = fields.up;
    camera->aspect = fields.aspect;
    camera->fov = fields.fov;
    camera->znear = fields.znear;
    camera->zfar = fields.zfar;
    camera->direction_mode = fields.direction_mode;
}

}  // namespace

bool EventFields::operator==(const EventFields& other) const {
    auto samePoint = [](const ControlPoint& a, const ControlPoint& b) {
        return a.beat == b.beat && a.value == b.value && a.text == b.text;
    };
    auto sameList = [&](const auto& a, const auto& b) {
        return a.first == b.first && a.second.mode == b.second.mode && a.second.repeat == b.second.repeat &&
               std::equal(a.second.points.begin(), a.second.points.end(), b.second.points.begin(),
                          b.second.points.end(), samePoint);
    };
    return startBeat == other.startBeat && endBeat == other.endBeat && visible == other.visible &&
           std::equal(controlPoints.begin(), controlPoints.end(), other.controlPoints.begin(),
                      other.controlPoints.end(), sameList);
}

namespace {

// A list the windows made on demand to look a variable up, never edited.
bool untouched(const ControlPointList& list) { return list.points.empty() && list.mode == Linear && !list.repeat; }

}  // namespace

std::size_t extraBytes(const EventFields& fields) {
    std::size_t bytes = sizeof(fields);
    for (const auto& [key, list] : fields.controlPoints) {
        bytes += 48 + key.capacity() + list.points.capacity() * sizeof(ControlPoint);  // 48: a map node
        for (const ControlPoint& point : list.points) bytes += point.text.capacity();
    }
    return bytes;
}

std::size_t extraBytes(const EffectFields& fields) {
    return sizeof(fields) + (fields.textures.capacity() + fields.fontTextures.capacity() + fields.inputEffects.capacity()) *
                                sizeof(void*);
}

std::size_t extraBytes(const UniformFields& fields) {
    std::size_t bytes = sizeof(fields) + fields.definitions.capacity() * sizeof(UniformFields::Definition);
    for (const auto& definition : fields.definitions) bytes += definition.name.capacity();
    return bytes;
}

// Untouched lists are left out: drawing makes them without changing the project's revision, so
// a state read before one appeared must not take it away again.
EventFields captureFields(const Event& event) {
    EventFields fields{event.startBeat, event.endBeat, event.visible, {}};
    for (const auto& [key, list] : event.controlPoints)
        if (!untouched(list)) fields.controlPoints.emplace(key, list);
    return fields;
}

void applyFields(Demo& demo, Event& event, const EventFields& fields) {
    event.startBeat = fields.startBeat;
    event.endBeat = fields.endBeat;
    event.visible = fields.visible;
    std::erase_if(event.controlPoints, [&](const auto& entry) {
        return !untouched(entry.second) || fields.controlPoints.contains(entry.first);
    });
    for (const auto& [key, list] : fields.controlPoints) event.controlPoints.insert_or_assign(key, list);
    markChanged(demo);
}

EventTiming captureTiming(const Event& event) { return {event.startBeat, event.endBeat, event.visible}; }

void applyFields(Demo& demo, Event& event, const EventTiming& timing) {
    event.startBeat = timing.startBeat;
    event.endBeat = timing.endBeat;
    event.visible = timing.visible;
    markChanged(demo);
}

EffectFields captureFields(const Effect& effect) {
    return {effect.program,  effect.scene,        effect.feedback,    effect.screenTexture,
            effect.textures, effect.fontTextures, effect.inputEffects};
}

void applyFields(Demo& demo, Effect& effect, const EffectFields& fields) {
    const bool programChanged = effect.program != fields.program;
    const bool sceneChanged = effect.scene != fields.scene;
    effect.program = fields.program;
    effect.scene = fields.scene;
    effect.feedback = fields.feedback;
    effect.screenTexture = fields.screenTexture;
    effect.textures = fields.textures;
    effect.fontTextures = fields.fontTextures;
    effect.inputEffects = fields.inputEffects;
    if (programChanged) effect.buildQuad();
    if (programChanged || sceneChanged) lookUpSceneUniforms(effect);
    markChanged(demo);
}

SceneFields captureFields(const Scene& scene) {
    SceneFields fields;
    fields.cameraScene = scene.camera_scene;
    fields.hasRootNode = scene.root_node != nullptr;
    fields.rootModel = scene.root_node ? scene.root_node->model : nullptr;
    fields.ownCamera = cameraFields(scene.camera.get());
    if (scene.camera_scene) fields.linkedCamera = cameraFields(scene.camera_scene->camera.get());
    return fields;
}

void applyFields(Demo& demo, Scene& scene, const SceneFields& fields) {
    scene.camera_scene = fields.cameraScene;
    const bool modelChanged = (scene.root_node ? scene.root_node->model : nullptr) != fields.rootModel;
    if (!fields.hasRootNode) {
        if (scene.root_node) {
            Selections& selections = editorState().selections;
            if (selections.selectedNode == scene.root_node.get()) selections.selectedNode = nullptr;
            scene.root_node.reset();
        }
    } else {
        if (!scene.root_node) scene.root_node = std::make_unique<Node>(nullptr, "root");
        scene.root_node->model = fields.rootModel;
    }
    applyCamera(scene.camera.get(), fields.ownCamera);
    if (scene.camera_scene) applyCamera(scene.camera_scene->camera.get(), fields.linkedCamera);
    if (modelChanged) lookUpUniformsOfScene(demo, scene);
    markChanged(demo);
}

FontTextureFields captureFields(const FontTexture& fontTexture) {
    return {fontTexture.font, fontTexture.centered, fontTexture.charsPerBeat, fontTexture.width,
            fontTexture.height};
}

void applyFields(Demo& demo, FontTexture& fontTexture, const FontTextureFields& fields) {
    const bool canvasChanged = fontTexture.font != fields.font || fontTexture.centered != fields.centered ||
                               fontTexture.width != fields.width || fontTexture.height != fields.height;
    fontTexture.font = fields.font;
    fontTexture.centered = fields.centered;
    fontTexture.charsPerBeat = fields.charsPerBeat;
    fontTexture.width = fields.width;
    fontTexture.height = fields.height;
    if (canvasChanged) fontTexture.resize();  // the same text again, on the canvas as it was
    markChanged(demo);
}

UniformFields captureFields(const ShaderProgram& program) {
    UniformFields fields;
    fields.definitions.reserve(program.uniformDefs.size());
    for (const auto& def : program.uniformDefs)
        fields.definitions.push_back({def->name, def->minValue, def->maxValue, def->defaultValue});
    return fields;
}

void applyFields(Demo& demo, ShaderProgram& program, const UniformFields& fields) {
    // Definitions keep their objects by position, so a selection of one stays valid.
    UniformDefList& defs = program.uniformDefs;
    if (defs.size() > fields.definitions.size()) defs.resize(fields.definitions.size());
    while (defs.size() < fields.definitions.size()) defs.push_back(std::make_unique<UniformDef>());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const UniformFields::Definition& from = fields.definitions[i];
        defs[i]->name = from.name;
        defs[i]->minValue = from.minValue;
        defs[i]->maxValue = from.maxValue;
        defs[i]->defaultValue = from.defaultValue;
    }
    program.lookupLocations();
    markChanged(demo);
}

}  // namespace velloran
