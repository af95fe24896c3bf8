/*
 * Reaches into a scene for its camera pointer.
 */
#include "timeline/SceneCamera.h"

#include "render/Scene.h"

namespace velloran {

// Borrowed: the smart pointer keeps ownership, so callers must not delete it.
Camera* ownCamera(Scene& scene) { return scene.camera.get(); }

}  // namespace velloran
