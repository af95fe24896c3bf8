/*
 * Holds a root node and a camera, reads and writes them, and draws the node's model through a
 * camera computed at draw time. Loading takes two steps: fromJson or readBinary builds what the
 * scene owns and leaves camera_scene null, then resolveReferences or remapReferences sets the link
 * once the other scenes exist. Animated values are kept apart from the camera and meet it only in
 * a copy, so toJson and writeBinary never see them.
 */
#include "render/Scene.h"

#include <GL/glew.h>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "render/Model.h"

namespace velloran {

Scene::Scene(std::unique_ptr<Camera> camera, std::string name) : camera(std::move(camera)), name(std::move(name)) {}

Scene::Scene(JsonValue& value) { fromJson(value); }

Scene::Scene(BinaryReader& in) { readBinary(in); }

std::unique_ptr<Scene> Scene::makeUntitled(float aspect) {
    auto scene = std::make_unique<Scene>(std::make_unique<Camera>(aspect), "untitled scene");
    scene->root_node = std::make_unique<Node>(nullptr, "root");
    return scene;
}

JsonValue Scene::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    if (camera) json.member("camera") = camera->toJson(projectFiles);
    if (root_node) json.member("root_node") = root_node->toJson(projectFiles);
    if (camera_scene) json.member("camera_scene") = JsonValue(camera_scene->name);
    return json;
}

void Scene::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    out.writeCount(camera ? 1 : 0);
    if (camera) camera->writeBinary(out);
    out.writeCount(root_node ? 1 : 0);
    if (root_node) root_node->writeBinary(out);
    // Writes 0 both without a link and when the linked scene has no number in the running save, so
    // either reads back as no link.
    out.writeIdentity(identityOf(camera_scene));
}

void Scene::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    camera.reset();
    root_node.reset();
    camera_scene = nullptr;
    if (JsonValue* cameraJson = value.find("camera")) camera = std::make_unique<Camera>(*cameraJson);
    if (JsonValue* nodeJson = value.find("root_node")) root_node = std::make_unique<Node>(*nodeJson);
}

void Scene::readBinary(BinaryReader& in) {
    name = in.readString();
    camera.reset();
    root_node.reset();
    camera_scene = nullptr;
    if (in.readCount() != 0) camera = std::make_unique<Camera>(in);
    if (in.readCount() != 0) root_node = std::make_unique<Node>(in);
    // Held only as a number for now, because the linked scene may not have been read yet;
    // remapReferences turns it into a pointer.
    cameraSceneIdentity = in.readIdentity();
}

void Scene::resolveReferences(const JsonValue& value, const std::map<std::string, Model*, std::less<>>& models,
                              const std::map<std::string, Scene*, std::less<>>& scenes) {
    if (root_node) {
        if (const JsonValue* nodeJson = value.find("root_node")) root_node->resolveModel(*nodeJson, models);
    }
    camera_scene = nullptr;
    if (const JsonValue* link = value.find("camera_scene")) {
        auto found = scenes.find(link->toText());
        if (found != scenes.end()) camera_scene = found->second;
    }
}

void Scene::remapReferences(const IdentityTable& objects) {
    if (root_node) root_node->remapModel(objects);
    camera_scene = nullptr;
    if (cameraSceneIdentity == 0) return;
    auto found = objects.find(cameraSceneIdentity);
    // The identity may belong to an object of another kind; the cast then gives null instead of a
    // wrong pointer.
    if (found != objects.end()) camera_scene = dynamic_cast<Scene*>(found->second);
}

const Camera* Scene::activeCamera() const { return camera_scene ? camera_scene->camera.get() : camera.get(); }

void Scene::animateCameraField(std::size_t index, float value) {
    // An index past the nine fields is ignored.
    if (index < animatedFields_.size()) animatedFields_[index] = value;
}

void Scene::clearCameraAnimation() { animatedFields_.fill(std::nullopt); }

std::optional<Camera> Scene::animatedCamera() const {
    if (!camera) return std::nullopt;
    Camera result = *camera;
    glm::vec3* vectors[3] = {&result.position, &result.direction, &result.up};
    for (std::size_t i = 0; i < animatedFields_.size(); ++i) {
        // Index 4, for example, picks vectors[1], the direction, and component 1, its y.
        if (animatedFields_[i]) (*vectors[i / 3])[static_cast<int>(i % 3)] = *animatedFields_[i];
    }
    return result;
}

std::optional<Camera> Scene::drawingCamera() const {
    // The link decides alone: if the linked scene has no camera the result is empty, and this
    // scene's own camera is not tried.
    return camera_scene ? camera_scene->animatedCamera() : animatedCamera();
}

void Scene::lookupUniforms(unsigned int program) {
    if (root_node && root_node->model) root_node->model->lookupUniforms(program);
}

void Scene::draw() {
    if (!root_node) return;
    glEnable(GL_DEPTH_TEST);
    const std::optional<Camera> viewpoint = drawingCamera();
    // Without a camera or a model nothing is drawn, yet depth testing still ends up off.
    if (viewpoint && root_node->model) root_node->model->draw(*viewpoint);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace velloran
