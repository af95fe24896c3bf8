#include "render/Scene.h"

#include <GL/glew.h>

#include "render/Model.h"

namespace velloran {

Scene::Scene(std::unique_ptr<Camera> camera, std::string name) : camera(std::move(camera)), name(std::move(name)) {}

const Camera* Scene::activeCamera() const { return camera_scene ? camera_scene->camera.get() : camera.get(); }

void Scene::lookupUniforms(unsigned int program) {
    if (root_node && root_node->model) root_node->model->lookupUniforms(program);
}

void Scene::draw() {
    if (!root_node) return;
    glEnable(GL_DEPTH_TEST);
    const Camera* viewpoint = activeCamera();
    if (viewpoint && root_node->model) root_node->model->draw(*viewpoint);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace velloran
