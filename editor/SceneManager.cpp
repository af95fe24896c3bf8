/*
 * Draws the scene manager: one tab for the scenes, with their list and an inspector for name,
 * camera and root model, and one for the models. The selected scene is an index turned into a
 * pointer each frame, and again after the buttons and the list have had their chance to change it.
 * Edits in the inspector act on the scene directly, and a watch placed around them passes them to
 * the undo history.
 */
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "editor/EditorState.h"
#include "editor/FieldEdit.h"
#include "editor/ResourceCommands.h"
#include "editor/ResourceManagers.h"
#include "editor/ResourcePicker.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Camera.h"
#include "render/Model.h"
#include "render/Node.h"
#include "render/Scene.h"
#include "session/Status.h"

namespace velloran {

namespace {

// The render area's shape for a new scene's camera; a render area not set up yet counts as 16:9.
float renderAspect() {
    // Tested before dividing, since a height of zero has no ratio. A render area of 1280 by 1024
    // gives 1.25.
    const Resolution& r = shell().resolution;
    if (r.renderWidth <= 0 || r.renderHeight <= 0) return 16.0f / 9.0f;
    return static_cast<float>(r.renderWidth) / static_cast<float>(r.renderHeight);
}

void drawGeneralTab(Demo& demo, Scene& scene) {
    if (auto name = completedNameField("Name", scene.name, NameFieldCapacity)) {
        // An empty string means the rename went through; otherwise the text is the reason for the
        // refusal, shown as a warning.
        if (const std::string refused = renameScene(demo, scene, *name); !refused.empty())
            setStatus(refused, MessageSeverity::Warning);
    }
    ImGui::Separator();
    ImGui::TextUnformatted("Camera:");
    if (ImGui::BeginCombo("Linked to Scene", scene.camera_scene ? scene.camera_scene->name.c_str() : "<none>")) {
        if (ImGui::Selectable("<none>", scene.camera_scene == nullptr)) linkScene(demo, scene, nullptr);
        for (std::size_t i = 0; i < demo.scenes.size(); ++i) {
            Scene* other = demo.scenes[i].get();
            if (other == &scene) continue;
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(other->name.c_str(), other == scene.camera_scene)) linkScene(demo, scene, other);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    Camera* camera = editedCamera(scene);
    if (!camera) return;
    bool changed = false;
    // The field gets the address of x and edits three floats from there, so x, y and z must lie
    // next to each other in memory.
    auto vector = [](const char* label, float* values) {
        return completedFloat3Field(values, label, [&](float* v) { return ImGui::InputFloat3(label, v, "%.3f"); });
    };
    auto number = [](const char* label, float& value) {
        ImGui::SetNextItemWidth(64);
        return completedFloatField(value, label, [&](float& v) { return ImGui::InputFloat(label, &v); });
    };
    // `|=` calls each field even after an earlier one has changed. With `||` the remaining fields
    // would not be drawn in that frame.
    changed |= vector("position", &camera->position.x);
    changed |= vector("direction", &camera->direction.x);
    changed |= vector("up", &camera->up.x);
    changed |= number("znear", camera->znear);
    changed |= number("zfar", camera->zfar);
    changed |= number("fov", camera->fov);
    changed |= ImGui::Checkbox("Add direction to position for lookAt", &camera->direction_mode);
    if (!changed) return;
    // What the user just set shows at once, until an event's camera curves drive it again.
    scene.clearCameraAnimation();
    if (scene.camera_scene) scene.camera_scene->clearCameraAnimation();
    markChanged(demo);
}

void drawGraphTab(SceneManagerView& s, Demo& demo, Scene& scene) {
    Node* root = scene.root_node.get();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow;
    // The test for a root comes first because an empty scene and an empty selection are both null
    // and would otherwise count as a match.
    if (root && root == s.selectedNode) flags |= ImGuiTreeNodeFlags_Selected;
    const bool open = ImGui::TreeNodeEx("Root node", flags);
    // A click on the arrow only opens or closes the node; a click elsewhere on it selects.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) s.selectedNode = root;
    if (!open) return;
    const Model* current = root ? root->model : nullptr;
    if (ImGui::BeginCombo("Model", current ? current->filename.c_str() : "<no model selected>")) {
        for (std::size_t i = 0; i < demo.models.size(); ++i) {
            Model* model = demo.models[i].get();
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(model->filename.c_str(), model == current)) setRootModel(demo, scene, model);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::TreePop();
}

void drawScenesTab(EditorState& state, Demo& demo) {
    SceneManagerView& s = state.sceneManager;
    Scene* scene = objectAt(demo.scenes, s.selected);
    // The Delete button is left out while an effect uses the scene.
    if (scene && !sceneUsedByEffect(demo, scene)) {
        if (ImGui::Button("Delete")) {
            deleteSelectedScene(demo, s.selected);
            // The selected node may have belonged to the deleted scene, so the pointer is dropped
            // with it.
            s.selectedNode = nullptr;
        }
        ImGui::SameLine();
    }
    ImGui::Text("%d Scene%s", static_cast<int>(demo.scenes.size()), demo.scenes.size() == 1 ? "" : "s");
    ImGui::SameLine();
    if (ImGui::Button("New")) addUntitledScene(demo, renderAspect());

    drawSelectableList(
        "Selectables", ImVec2(150, 0), demo.scenes.size(), [&](std::size_t i) { return demo.scenes[i]->name.c_str(); },
        s.selected);
    // Delete, New and the list can each change the selection or the scenes, so the pointer fetched
    // at the top is no longer reliable here.
    scene = objectAt(demo.scenes, s.selected);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    // This call and the one to `after` enclose the inspector's widgets, so a new edit field
    // belongs between them to be recorded as "Edit scene". Both run even when no scene is
    // selected, with null passed here.
    state.watches.scene.before(demo, scene);
    if (scene && ImGui::BeginTabBar("SceneTabBar")) {
        if (ImGui::BeginTabItem("General")) {
            drawGeneralTab(demo, *scene);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Graph")) {
            drawGraphTab(s, demo, *scene);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Preview")) {
            ImGui::TextUnformatted("TODO: Scene preview");
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    state.watches.scene.after(demo, state.history, "Edit scene", widgetHeld());
    // EndChild is due whatever BeginChild returned, unlike the tab calls, whose End belongs only
    // to a Begin that returned true.
    ImGui::EndChild();
}

}  // namespace

void drawSceneManager(EditorState& state, Demo& demo) {
    if (!ImGui::BeginTabBar("SceneManagerTabBar")) return;
    if (ImGui::BeginTabItem("Scenes")) {
        drawScenesTab(state, demo);
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Models")) {
        drawModelManager(state, demo);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

}  // namespace velloran
