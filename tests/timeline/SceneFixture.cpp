/*
 * Builds a shared scene named "scene" that takes over the given camera.
 */
#include "tests/timeline/SceneFixture.h"

#include "render/Scene.h"

namespace velloran::test {

std::shared_ptr<Scene> makeScene(std::unique_ptr<Camera> camera) {
    return std::make_shared<Scene>(std::move(camera), "scene");
}

}  // namespace velloran::test
