/*
 * Draws the contents of the window for the project's data buffers, with buttons to import and
 * delete and a list beside an inspector. The import button only requests the picker; the import
 * call at the top of each draw handles the chosen file.
 */
#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

#include "editor/ResourceManagerParts.h"
#include "editor/ResourceManagers.h"
#include "persistence/Data.h"
#include "project/Demo.h"

namespace velloran {

void drawDataManager(EditorState& state, Demo& demo) {
    constexpr const char* PickerTitle = "Import Data";
    // A reference into the editor state, so the selection outlasts this frame.
    int& selected = state.dataManager.selected;
    importChosenFile(state, demo, demo.datas, ObjectKind::Data, PickerTitle, {}, importData);
    if (ImGui::Button("Delete")) deleteSelectedResource(demo, ObjectKind::Data, selected);
    ImGui::SameLine();
    countLine(demo.datas.size(), "Data");
    ImGui::SameLine();
    if (ImGui::Button("Import Data...")) requestResourcePicker(state.picker, PickerTitle);

    drawListAndInspector(
        demo.datas, 300, selected, [](const Data& data) { return data.name.c_str(); },
        [&] {
            // Without an object at the selection, the inspector stays blank.
            if (const Data* data = objectAt(demo.datas, selected)) {
                ImGui::TextUnformatted(data->name.c_str());
                ImGui::Text("Buffer size: %d", static_cast<int>(data->buffer.data.size()));
            }
        });
}

}  // namespace velloran
