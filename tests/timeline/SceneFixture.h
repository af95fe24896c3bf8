#pragma once
// A scene for the timeline tests, made in its own file: the scene headers and the timeline
// headers both define identityOf, so no file may include both.

#include <memory>

namespace velloran {
class Scene;
class Camera;
}  // namespace velloran

namespace velloran::test {

std::shared_ptr<Scene> makeScene(std::unique_ptr<Camera> camera);

}  // namespace velloran::test
