#pragma once
// The fields an inspector window edits in place on one object, as plain values: what the undo
// history keeps from before and after a gesture in that window. Structural edits (rename, group
// membership, adding and removing objects) are recorded by the project edits, so they are not
// part of these states.
//
//   EventFields        beats, visibility, every control-point list with its mode
//   EffectFields       program, scene, feedback, screen texture, the three input lists, the
//                      channels, float target, opaque and the ShaderToy clock
//   SceneFields        the linked scene, the root model, the edited camera's values
//   FontTextureFields  font, centring, typing speed, canvas size
//   UniformFields      a program's uniform definitions (names and ranges)
//
// `captureFields` reads a state off its object; `applyFields` puts one back and redoes what
// the window's own edit would have done after it (rebuild a quad, look up uniforms again,
// rebuild a canvas keeping its text).

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "render/EffectChannels.h"
#include "timeline/ControlPoint.h"

namespace velloran {

class Demo;
class Effect;
class Event;
class Font;
class FontTexture;
class Model;
class Scene;
class ShaderProgram;
class Texture;

struct EventFields {
    float startBeat = 0.0f;
    float endBeat = 0.0f;
    bool visible = true;
    std::map<std::string, ControlPointList> controlPoints;
    bool operator==(const EventFields& other) const;
};

// The beats and visibility of an event, which its row in the event list edits.
struct EventTiming {
    float startBeat = 0.0f;
    float endBeat = 0.0f;
    bool visible = true;
    bool operator==(const EventTiming&) const = default;
};

struct EffectFields {
    ShaderProgram* program = nullptr;
    Scene* scene = nullptr;
    bool feedback = false;
    bool screenTexture = false;
    std::vector<Texture*> textures;
    std::vector<FontTexture*> fontTextures;
    std::vector<Effect*> inputEffects;
    std::vector<EffectChannel> channels;
    bool floatTarget = false;
    bool opaque = false;
    bool timeInSeconds = false;
    bool operator==(const EffectFields&) const = default;
};

struct CameraFields {
    bool present = false;
    glm::vec3 position{0.0f}, direction{0.0f}, up{0.0f};
    float aspect = 0.0f, fov = 0.0f, znear = 0.0f, zfar = 0.0f;
    bool direction_mode = false;
    bool operator==(const CameraFields&) const = default;
};

struct SceneFields {
    Scene* cameraScene = nullptr;
    bool hasRootNode = false;
    Model* rootModel = nullptr;
    CameraFields ownCamera;     // the scene's own camera
    CameraFields linkedCamera;  // the linked scene's camera, which the window edits when linked
    bool operator==(const SceneFields&) const = default;
};

struct FontTextureFields {
    Font* font = nullptr;
    bool centered = false;
    int32_t charsPerBeat = -1;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const FontTextureFields&) const = default;
};

struct UniformFields {
    struct Definition {
        std::string name;
        float minValue = 0.0f, maxValue = 0.0f, defaultValue = 0.0f;
        bool operator==(const Definition&) const = default;
    };
    std::vector<Definition> definitions;
    bool operator==(const UniformFields&) const = default;
};

// Bytes a state holds beyond its own size (control points, names), for the history's memory figure.
std::size_t extraBytes(const EventFields& fields);
std::size_t extraBytes(const EffectFields& fields);
std::size_t extraBytes(const UniformFields& fields);
inline std::size_t extraBytes(const SceneFields&) { return 0; }
inline std::size_t extraBytes(const FontTextureFields&) { return 0; }
inline std::size_t extraBytes(const EventTiming&) { return 0; }

EventFields captureFields(const Event& event);
void applyFields(Demo& demo, Event& event, const EventFields& fields);

EventTiming captureTiming(const Event& event);
void applyFields(Demo& demo, Event& event, const EventTiming& timing);

EffectFields captureFields(const Effect& effect);
void applyFields(Demo& demo, Effect& effect, const EffectFields& fields);

SceneFields captureFields(const Scene& scene);
void applyFields(Demo& demo, Scene& scene, const SceneFields& fields);

FontTextureFields captureFields(const FontTexture& fontTexture);
void applyFields(Demo& demo, FontTexture& fontTexture, const FontTextureFields& fields);

UniformFields captureFields(const ShaderProgram& program);
void applyFields(Demo& demo, ShaderProgram& program, const UniformFields& fields);

// What a change between two states did, for the Edit menu: the object, by kind and name, and
// what changed ("Move event \"cube\"", "Edit \"hue\" of event \"cube\""). Empty when nothing
// differs.
std::string describeChange(const Event& event, const EventTiming& before, const EventTiming& after);
std::string describeChange(const Event& event, const EventFields& before, const EventFields& after);
std::string describeChange(const Effect& effect, const EffectFields& before, const EffectFields& after);
std::string describeChange(const Scene& scene, const SceneFields& before, const SceneFields& after);
std::string describeChange(const FontTexture& fontTexture, const FontTextureFields& before,
                           const FontTextureFields& after);
std::string describeChange(const ShaderProgram& program, const UniformFields& before, const UniformFields& after);

}  // namespace velloran
