/*
 * Draws the model manager: the load button, the list of the project's models and an inspector for
 * the selected one. A picked file goes through importModel, whose outcome becomes the status text
 * and, if a model joined the project, the new selection. The selection is kept in
 * state.selections, which the list writes and the inspector reads.
 */
#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

#include "editor/EditorState.h"
#include "editor/ResourceCommands.h"
#include "editor/ResourceListing.h"
#include "editor/ResourceManagers.h"
#include "editor/ResourcePicker.h"
#include "project/Demo.h"
#include "render/Model.h"
#include "session/Status.h"

namespace velloran {

namespace {

constexpr const char* PickerTitle = "Load model file";
constexpr std::array<std::string_view, 4> ModelExtensions{"gltf", "glb", "GLTF", "GLB"};

}  // namespace

void drawModelManager(EditorState& state, Demo& demo) {
    int& selected = state.selections.selectedModelIndex;
    // Called in every frame and empty unless a file was chosen. PickerTitle links it to the
    // request made by the button below, so both must use the same title.
    const std::string path = chooseResourceFile(state.managers, PickerTitle, ResourceFolder, ModelExtensions);
    if (!path.empty()) {
        const ImportOutcome outcome = importModel(demo, path);
        if (!outcome.message.empty()) setStatus(outcome.message, importSeverity(outcome), MessageSource::Import);
        // Independent of the message: a file that is not a readable glTF model is reported and
        // still added. The new model is the last in the list.
        if (outcome.added) selectObject(state, demo, ObjectKind::Model, demo.models.back().get());
    }
    ImGui::Text("%d Model%s", static_cast<int>(demo.models.size()), demo.models.size() == 1 ? "" : "s");
    ImGui::SameLine();
    if (ImGui::Button("Load model")) requestResourcePicker(state.managers, PickerTitle);
    ImGui::Separator();

    drawSelectableList("Selectables", ImVec2(200, 0), demo.models.size(),
                       [&](std::size_t i) { return demo.models[i]->filename.c_str(); }, selected);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    // With no model at the selected index the inspector stays empty.
    if (const Model* model = objectAt(demo.models, selected)) {
        ImGui::Text("Filename: %s", model->filename.c_str());
        ImGui::Text("Loaded: %s", model->loaded ? "yes" : "no");
        ImGui::Text("Number of Vertex Array Objects: %zu", model->vaos.size());
        // The bounding box is asked for only once the model is loaded.
        if (model->loaded) {
            const BoundingBox box = model->boundingBox();
            ImGui::TextUnformatted("Bounding box:");
            ImGui::Text("  MIN %f %f %f", box.min.x, box.min.y, box.min.z);
            ImGui::Text("  MAX %f %f %f", box.max.x, box.max.y, box.max.z);
        }
    }
    ImGui::EndChild();
}

}  // namespace velloran
