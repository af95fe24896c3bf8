#pragma once
// The camera of a scene that its events' camera variables write: the scene's own camera, even
// when the scene is linked to another scene's camera. Kept apart from Event so that the scene
// headers stay out of the timeline's translation units.

namespace velloran {

class Scene;
class Camera;

// The scene's own camera, or null when it has none.
Camera* ownCamera(Scene& scene);

}  // namespace velloran
