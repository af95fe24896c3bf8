#pragma once
// What an effect with a scene draws instead of its full-screen quad: the model of the root
// node seen through a camera (this scene's own, or the camera of the scene it is linked to).
//
// For effects: call lookupUniforms(program id) whenever the program that draws the scene
// changes (and once after loading), then draw() with that program current.
//
// JSON: "name"; "camera" and "root_node" objects when present; "camera_scene" (the linked
// scene's name) when set. Binary record: name as a string record, u64 camera presence and the
// camera's record, u64 root-node presence and the node's record, u64 identity of the linked
// scene (0 for none). References are filled in after every object of the project exists:
// resolveReferences (JSON) or remapReferences (binary).

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "persistence/ISerializable.h"
#include "render/Camera.h"
#include "render/Node.h"

namespace velloran {

class Scene : public ISerializable {
public:
    std::unique_ptr<Node> root_node;  // may be null
    std::unique_ptr<Camera> camera;   // may be null
    std::string name;
    // Another scene of the project whose camera is used instead of ours (the editor's
    // "Linked to Scene"); null for none. Not owned.
    Scene* camera_scene = nullptr;
    // The linked scene's identity as read from a binary record, until remapReferences.
    uint64_t cameraSceneIdentity = 0;

    Scene() = default;
    Scene(std::unique_ptr<Camera> camera, std::string name);
    explicit Scene(JsonValue& value);  // runs fromJson
    explicit Scene(BinaryReader& in);  // reads the binary record

    // The Scene Manager's new scene: "untitled scene", a root node "root" without a model and
    // a default camera with the given aspect (render width / height).
    static std::unique_ptr<Scene> makeUntitled(float aspect);

    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    // Fills the root node's model (by file name) and the linked scene (by name) from the
    // scene's JSON object; names that match nothing give null.
    void resolveReferences(const JsonValue& value, const std::map<std::string, Model*, std::less<>>& models,
                           const std::map<std::string, Scene*, std::less<>>& scenes);
    // Replaces the identities read by readBinary with the objects read under them; unknown
    // identities, 0, and objects of the wrong kind give null.
    void remapReferences(const IdentityTable& objects);

    // The camera drawing uses: the linked scene's if there is a link, else our own; may be null.
    // It is the saved camera, as the Scene Manager shows it, without what animation drives.
    const Camera* activeCamera() const;

    // Animation (an event's camera variables) drives the camera that draws, never the saved
    // one: a save after playing writes what the user set. Field `index` counts the camera's
    // nine floats (position, direction, up). The value holds until the next one, also after
    // the event ends, and until clearCameraAnimation.
    void animateCameraField(std::size_t index, float value);
    // Drops the animated values: drawing shows the saved camera again (after an edit of it).
    void clearCameraAnimation();
    // This scene's saved camera with its animated fields on top; nothing without a camera.
    std::optional<Camera> animatedCamera() const;
    // What draw() looks through: the animated camera of the linked scene, or of this one.
    std::optional<Camera> drawingCamera() const;

    // Makes the root node's model take its matrix uniform locations from `program`.
    void lookupUniforms(unsigned int program);
    // Draws the root node's model with the current program, depth testing on for the draw.
    void draw();

private:
    std::array<std::optional<float>, 9> animatedFields_;  // runtime only, never saved
};

}  // namespace velloran
