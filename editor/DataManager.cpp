/*
 * Draws the window that imports, deletes, lists and inspects the project's data objects, once per
 * frame. A file chosen in the picker is imported first, then the buttons act, and the list and
 * inspector come last, so they show the result in the same frame.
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
#include "persistence/Data.h"
#include "project/Demo.h"
#include "session/Status.h"

namespace velloran {

void drawDataManager(EditorState& state, Demo& demo) {
    constexpr const char* PickerTitle = "Import Data";
    // A reference, so the delete command and the list work directly on the editor's stored
    // selection.
    int& selected = state.selections.selectedDataIndex;
    const std::string path = chooseResourceFile(state.managers, PickerTitle, ResourceFolder, {});
    if (!path.empty()) {
        const ImportOutcome outcome = importData(demo, path);
        if (!outcome.message.empty()) setStatus(outcome.message, importSeverity(outcome), MessageSource::Import);
        // Relies on the import having appended the new object at the end of demo.datas.
        if (outcome.added) selectObject(state, demo, ObjectKind::Data, demo.datas.back().get());
    }
    if (ImGui::Button("Delete")) deleteSelectedResource(demo, ObjectKind::Data, selected);
    ImGui::SameLine();
    ImGui::Text("%d Data%s", static_cast<int>(demo.datas.size()), demo.datas.size() == 1 ? "" : "s");
    ImGui::SameLine();
    if (ImGui::Button("Import Data...")) requestResourcePicker(state.managers, PickerTitle);

    drawSelectableList("Selectables", ImVec2(300, 0), demo.datas.size(),
                       [&](std::size_t i) { return demo.datas[i]->name.c_str(); }, selected);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    if (const Data* data = objectAt(demo.datas, selected)) {
        ImGui::TextUnformatted(data->name.c_str());
        ImGui::Text("Buffer size: %d", static_cast<int>(data->buffer.data.size()));
    }
    // ImGui wants EndChild after every BeginChild, whatever that returned.
    ImGui::EndChild();
}

}  // namespace velloran
