#pragma once
// What an effect with a scene draws instead of its full-screen quad: the model of the root
// node seen through a camera (this scene's own, or the camera of the scene it is linked to).

#include <memory>
#include <string>

#include "render/Camera.h"
#include "render/Node.h"

namespace velloran {

class Scene {
public:
    std::unique_ptr<Node> root_node;  // may be null
    std::unique_ptr<Camera> camera;   // may be null
    std::string name;
    // Another scene of the project whose camera is used instead of ours (the editor's
    // "Linked to Scene"); null for none. Not owned.
    Scene* camera_scene = nullptr;

    Scene() = default;
    Scene(std::unique_ptr<Camera> camera, std::string name);

    // The camera drawing uses: the linked scene's if there is a link, else our own; may be null.
    const Camera* activeCamera() const;

    // Makes the root node's model take its matrix uniform locations from `program`.
    // Call it whenever the program drawing this scene changes.
    void lookupUniforms(unsigned int program);
    // Draws the root node's model with the current program, depth testing on for the draw.
    void draw();
};

}  // namespace velloran
