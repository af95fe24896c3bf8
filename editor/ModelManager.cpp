/*
 * Draws the list of the project's models beside the details of the selected one. Loading is spread
 * over frames: the button only asks the shared picker to open, and importChosenFile, called at the
 * start of each draw, takes up a file chosen under the same PickerTitle.
 */
#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

#include "editor/ResourceManagerParts.h"
#include "editor/ResourceManagers.h"
#include "project/Demo.h"
#include "render/Model.h"

namespace velloran {

namespace {

constexpr const char* PickerTitle = "Load model file";
constexpr std::array<std::string_view, 4> ModelExtensions{"gltf", "glb", "GLTF", "GLB"};

}  // namespace

void drawModelManager(EditorState& state, Demo& demo) {
    int& selected = state.modelManager.selected;
    // Comes before the count and the list, so both are drawn from the models as they are after an
    // import.
    importChosenFile(state, demo, demo.models, ObjectKind::Model, PickerTitle, ModelExtensions, importModel);
    countLine(demo.models.size(), "Model");
    ImGui::SameLine();
    if (ImGui::Button("Load model")) requestResourcePicker(state.picker, PickerTitle);
    ImGui::Separator();

    drawListAndInspector(
        demo.models, 200, selected, [](const Model& m) { return m.filename.c_str(); },
        [&] {
            // Null when the selection names no model, and the inspector then stays empty.
            if (const Model* model = objectAt(demo.models, selected)) {
                ImGui::Text("Filename: %s", model->filename.c_str());
                ImGui::Text("Loaded: %s", model->loaded ? "yes" : "no");
                ImGui::Text("Number of Vertex Array Objects: %zu", model->vaos.size());
                if (model->loaded) {
                    const BoundingBox box = model->boundingBox();
                    ImGui::TextUnformatted("Bounding box:");
                    ImGui::Text("  MIN %f %f %f", box.min.x, box.min.y, box.min.z);
                    ImGui::Text("  MAX %f %f %f", box.max.x, box.max.y, box.max.z);
                }
            }
        });
}

}  // namespace velloran
