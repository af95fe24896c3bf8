/*
 * Copies the editable fields of events, effects, scenes, font textures and shader programs into
 * plain value structs, writes such a struct back, and words the difference between two of them.
 * InspectorWatch captures a state before and after a gesture, compares the two, takes its label
 * from describeChange and records both; undo and redo then pass one of them to applyFields. Where
 * an object has data derived from its fields, applyFields compares old and new before overwriting
 * and rebuilds just what the change touches, then marks the project changed. Effects, scenes and
 * fonts are held as raw pointers, so the objects pointed to must outlive the state.
 */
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

// A missing camera gives a state with `present` false, which applyCamera skips. The initialiser is
// positional: it must follow the member order of CameraFields, where the four neighbouring floats
// could change places without a compile error.
CameraFields cameraFields(const Camera* camera) {
    if (!camera) return {};
    return {true,          camera->position, camera->direction,     camera->up, camera->aspect, camera->fov,
            camera->znear, camera->zfar,     camera->direction_mode};
}

// Does nothing when either side lacks a camera, so a state read without one leaves a camera that
// has appeared since as it is.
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

// Compares the maps pairwise, which works because std::map iterates in key order. The
// four-iterator form of std::equal also reports different lengths as unequal, so an added or
// removed variable or point counts as a change.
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
bool untouched(const ControlPointList& list) {
    // The mode and repeat flag count too: a list without points whose mode was switched from
    // Linear is an edit, and is kept in the state.
    return list.points.empty() && list.mode == InterpolationMode::Linear && !list.repeat;
}

}  // namespace

// An estimate built from the struct, its map entries and their strings. Capacities are counted
// rather than sizes, since reserved but unused room occupies memory as well.
std::size_t extraBytes(const EventFields& fields) {
    std::size_t bytes = sizeof(fields);
    for (const auto& [key, list] : fields.controlPoints) {
        bytes += 48 + key.capacity() + list.points.capacity() * sizeof(ControlPoint);  // 48: a map node
        for (const ControlPoint& point : list.points) bytes += point.text.capacity();
    }
    return bytes;
}

// The first three lists hold plain pointers, so their capacities share one factor: with 8-byte
// pointers, capacities of 2, 1 and 1 add 32 bytes. Channels are stored by value and count at their
// full size.
std::size_t extraBytes(const EffectFields& fields) {
    return sizeof(fields) +
           (fields.textures.capacity() + fields.fontTextures.capacity() + fields.inputEffects.capacity()) *
               sizeof(void*) +
           fields.channels.capacity() * sizeof(EffectChannel);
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

// Beats and visibility are overwritten, while the control-point map is merged, so that empty lists
// made by drawing survive.
void applyFields(Demo& demo, Event& event, const EventFields& fields) {
    event.startBeat = fields.startBeat;
    event.endBeat = fields.endBeat;
    event.visible = fields.visible;
    // Removes what the state will replace and edited lists it does not know. Say the state holds
    // "hue", and the event has "hue", an edited "size" and an untouched "glow": "hue" and "size"
    // go, "glow" stays, and the loop below puts the saved "hue" back.
    std::erase_if(event.controlPoints, [&](const auto& entry) {
        return !untouched(entry.second) || fields.controlPoints.contains(entry.first);
    });
    for (const auto& [key, list] : fields.controlPoints) event.controlPoints.insert_or_assign(key, list);
    markChanged(demo);
}

// Has its own name because captureFields already returns EventFields for an event, and overloads
// cannot differ by return type alone.
EventTiming captureTiming(const Event& event) { return {event.startBeat, event.endBeat, event.visible}; }

// Leaves the control points alone, so undoing a change made in the event list does not disturb the
// variables.
void applyFields(Demo& demo, Event& event, const EventTiming& timing) {
    event.startBeat = timing.startBeat;
    event.endBeat = timing.endBeat;
    event.visible = timing.visible;
    markChanged(demo);
}

// Positional like cameraFields: the order must match EffectFields, where neighbouring bools would
// swap silently. The lists are copied, but the programs, scenes and textures they point to are
// not.
EffectFields captureFields(const Effect& effect) {
    return {effect.program,     effect.scene,        effect.feedback,     effect.screenTexture,
            effect.textures,    effect.fontTextures, effect.inputEffects, effect.channels,
            effect.floatTarget, effect.opaque,       effect.timeInSeconds};
}

void applyFields(Demo& demo, Effect& effect, const EffectFields& fields) {
    // Both comparisons have to come before the assignments below, which would make the two sides
    // equal.
    const bool programChanged = effect.program != fields.program;
    const bool sceneChanged = effect.scene != fields.scene;
    effect.program = fields.program;
    effect.scene = fields.scene;
    effect.feedback = fields.feedback;
    effect.screenTexture = fields.screenTexture;
    effect.textures = fields.textures;
    effect.fontTextures = fields.fontTextures;
    effect.inputEffects = fields.inputEffects;
    effect.channels = fields.channels;
    effect.floatTarget = fields.floatTarget;
    effect.opaque = fields.opaque;
    effect.timeInSeconds = fields.timeInSeconds;
    // The quad depends on the program alone, whereas the scene's uniforms are looked up for a
    // program and scene together, so a change of either one calls for a new lookup.
    if (programChanged) effect.buildQuad();
    if (programChanged || sceneChanged) lookUpSceneUniforms(effect);
    markChanged(demo);
}

SceneFields captureFields(const Scene& scene) {
    SceneFields fields;
    fields.cameraScene = scene.camera_scene;
    // Kept apart from the model because a root node without a model and no root node at all both
    // give a null rootModel.
    fields.hasRootNode = scene.root_node != nullptr;
    fields.rootModel = scene.root_node ? scene.root_node->model : nullptr;
    fields.ownCamera = cameraFields(scene.camera.get());
    if (scene.camera_scene) fields.linkedCamera = cameraFields(scene.camera_scene->camera.get());
    return fields;
}

void applyFields(Demo& demo, Scene& scene, const SceneFields& fields) {
    // The link is restored first, so that the linked camera values further down go to the camera
    // they were read from and not to that of the scene linked until now.
    scene.camera_scene = fields.cameraScene;
    // Read before the root node is removed or given its new model, since afterwards the old model
    // is no longer known.
    const bool modelChanged = (scene.root_node ? scene.root_node->model : nullptr) != fields.rootModel;
    if (!fields.hasRootNode) {
        if (scene.root_node) {
            SceneManagerView& view = editorState().sceneManager;
            // The scene owns its root node, so the reset below frees it; a selection still
            // pointing there would dangle.
            if (view.selectedNode == scene.root_node.get()) view.selectedNode = nullptr;
            scene.root_node.reset();
        }
    } else {
        // The node made here is a new object, so an address kept from an earlier root node does
        // not become valid again.
        if (!scene.root_node) scene.root_node = std::make_unique<Node>(nullptr, "root");
        scene.root_node->model = fields.rootModel;
    }
    applyCamera(scene.camera.get(), fields.ownCamera);
    if (scene.camera_scene) applyCamera(scene.camera_scene->camera.get(), fields.linkedCamera);
    if (modelChanged) lookUpUniformsOfScene(demo, scene);
    markChanged(demo);
}

FontTextureFields captureFields(const FontTexture& fontTexture) {
    return {fontTexture.font, fontTexture.centered, fontTexture.charsPerBeat, fontTexture.width, fontTexture.height};
}

void applyFields(Demo& demo, FontTexture& fontTexture, const FontTextureFields& fields) {
    // The typing speed is left out: a change of charsPerBeat alone does not resize the canvas.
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
    // Shrinking frees the definitions at the end, growing appends new ones, and the loop then
    // rewrites each by position. Going from b, c back to a, b, c adds one object at the end, and
    // the object that held b now holds a.
    if (defs.size() > fields.definitions.size()) defs.resize(fields.definitions.size());
    while (defs.size() < fields.definitions.size()) defs.push_back(std::make_unique<UniformDef>());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const UniformFields::Definition& from = fields.definitions[i];
        defs[i]->name = from.name;
        defs[i]->minValue = from.minValue;
        defs[i]->maxValue = from.maxValue;
        defs[i]->defaultValue = from.defaultValue;
    }
    // Has to follow the loop, because the names the locations are looked up by may just have
    // changed.
    program.lookupLocations();
    markChanged(demo);
}

namespace {

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

// "Change start and end of effect "x"" from the names of the parts that changed.
std::string changeOf(const std::vector<const char*>& parts, const std::string& object) {
    // No parts gives an empty text, which callers take to mean that nothing differs. Otherwise the
    // last part is joined with "and", the earlier ones with commas: start, end and visibility
    // become "Change start, end and visibility of ...".
    if (parts.empty()) return {};
    std::string text = "Change ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text + " of " + object;
}

std::string describeTiming(const std::string& object, const EventTiming& before, const EventTiming& after) {
    const bool startMoved = before.startBeat != after.startBeat;
    const bool endMoved = before.endBeat != after.endBeat;
    // Equal length with both ends changed is a move: 4 to 8 becoming 6 to 10 keeps its 4 beats.
    // For 4 to 8 becoming 6 to 12 the text is "Change start and end of ...".
    if (startMoved && endMoved && after.endBeat - after.startBeat == before.endBeat - before.startBeat)
        return "Move " + object;
    std::vector<const char*> parts;
    if (startMoved) parts.push_back("start");
    if (endMoved) parts.push_back("end");
    if (before.visible != after.visible) {
        // Visibility alone reads as "Show" or "Hide"; together with a moved end it is listed as
        // one more part.
        if (parts.empty()) return (after.visible ? "Show " : "Hide ") + object;
        parts.push_back("visibility");
    }
    return changeOf(parts, object);
}

}  // namespace

std::string describeChange(const Event& event, const EventTiming& before, const EventTiming& after) {
    return describeTiming("event " + inQuotes(event.name), before, after);
}

std::string describeChange(const Event& event, const EventFields& before, const EventFields& after) {
    const std::string object = "event " + inQuotes(event.name);
    std::vector<std::string> variables;
    auto sameList = [](const ControlPointList& a, const ControlPointList& b) {
        return a.mode == b.mode && a.repeat == b.repeat &&
               std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                          [](const ControlPoint& p, const ControlPoint& q) {
                              return p.beat == q.beat && p.value == q.value && p.text == q.text;
                          });
    };
    // Collects variables that are new or differ; the second loop adds those that are gone. As
    // captured states omit untouched lists, a list reset to empty, linear and not repeating shows
    // up as gone.
    for (const auto& [key, list] : after.controlPoints) {
        const auto was = before.controlPoints.find(key);
        if (was == before.controlPoints.end() || !sameList(was->second, list)) variables.push_back(key);
    }
    for (const auto& [key, list] : before.controlPoints)
        if (!after.controlPoints.contains(key)) variables.push_back(key);
    const std::string timing = describeTiming(object, {before.startBeat, before.endBeat, before.visible},
                                              {after.startBeat, after.endBeat, after.visible});
    if (variables.empty()) return timing;
    // Timing and variables changed in one gesture, so the label names just the event instead of
    // listing both.
    if (!timing.empty()) return "Edit " + object;
    if (variables.size() == 1) return "Edit " + inQuotes(variables.front()) + " of " + object;
    return "Edit " + std::to_string(variables.size()) + " variables of " + object;
}

std::string describeChange(const Effect& effect, const EffectFields& before, const EffectFields& after) {
    // Pointers and lists are compared by address and order, so putting the same textures in
    // another order also counts as a change of textures.
    std::vector<const char*> parts;
    if (before.program != after.program) parts.push_back("program");
    if (before.scene != after.scene) parts.push_back("scene");
    if (before.feedback != after.feedback) parts.push_back("feedback");
    if (before.screenTexture != after.screenTexture) parts.push_back("screen texture");
    if (before.textures != after.textures) parts.push_back("textures");
    if (before.fontTextures != after.fontTextures) parts.push_back("font textures");
    if (before.inputEffects != after.inputEffects) parts.push_back("input effects");
    if (before.channels != after.channels) parts.push_back("channels");
    if (before.floatTarget != after.floatTarget) parts.push_back("float target");
    if (before.opaque != after.opaque) parts.push_back("opaque");
    if (before.timeInSeconds != after.timeInSeconds) parts.push_back("ShaderToy clock");
    return changeOf(parts, "effect " + inQuotes(effect.name));
}

std::string describeChange(const Scene& scene, const SceneFields& before, const SceneFields& after) {
    std::vector<const char*> parts;
    if (before.cameraScene != after.cameraScene) parts.push_back("linked scene");
    if (before.hasRootNode != after.hasRootNode || before.rootModel != after.rootModel) parts.push_back("model");
    // Linking a scene that has a camera, where none was linked before, also fills linkedCamera, so
    // the label then names both the linked scene and the camera.
    if (before.ownCamera != after.ownCamera || before.linkedCamera != after.linkedCamera) parts.push_back("camera");
    return changeOf(parts, "scene " + inQuotes(scene.name));
}

std::string describeChange(const FontTexture& fontTexture, const FontTextureFields& before,
                           const FontTextureFields& after) {
    std::vector<const char*> parts;
    if (before.font != after.font) parts.push_back("font");
    if (before.centered != after.centered) parts.push_back("centring");
    if (before.charsPerBeat != after.charsPerBeat) parts.push_back("typing speed");
    if (before.width != after.width || before.height != after.height) parts.push_back("size");
    return changeOf(parts, "font texture " + inQuotes(fontTexture.name));
}

std::string describeChange(const ShaderProgram& program, const UniformFields& before, const UniformFields& after) {
    // The whole list is compared at once, and the label does not say which definition changed.
    if (before == after) return {};
    return "Edit uniforms of shader " + inQuotes(program.fragmentFilename);
}

}  // namespace velloran
