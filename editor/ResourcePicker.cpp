/*
 * Draws a modal file dialog and a scrolling list with one selected row. A button stores a title in
 * the shared state; chooseResourceFile, called each frame, opens the popup with that title and
 * later hands back a path for one frame. A clicked file and a typed name meet in the same buffer,
 * so both pass the same refusal check.
 */
#include "editor/ResourcePicker.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "editor/EditorState.h"
#include "editor/ResourceListing.h"
#include "session/Status.h"

namespace velloran {

void requestResourcePicker(ResourcePickerState& state, const char* title) { state.pickerRequested = title; }

void listResourceFiles(ResourcePickerState& state, const char* folder, std::span<const std::string_view> extensions) {
    for (const std::string& name : listResourceNames(folder, extensions)) {
        ImGui::TextUnformatted(name.c_str());
        if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) state.pickedFileName = name;
    }
}

std::string chooseResourceFile(ResourcePickerState& state, const char* title, const char* folder,
                               std::span<const std::string_view> extensions) {
    if (state.pickerRequested == title) {
        ImGui::OpenPopup(title);
        // Cleared at once, so one request opens the popup once and not again on each frame.
        state.pickerRequested.clear();
    }
    std::string result;
    // EndPopup may be called only when this returned true, hence the early return.
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return result;
    listResourceFiles(state, folder, extensions);
    ImGui::InputText("Filename", &state.pickedFileName);
    if (ImGui::Button("OK", ImVec2(120, 0)) && !state.pickedFileName.empty()) {
        if (auto refusal = pickedNameRefusal(state.pickedFileName)) {
            setStatus(*refusal, MessageSeverity::Warning);
        } else {
            result = pickedResourcePath(folder, state.pickedFileName);
            state.pickedFileName.clear();
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    // Cancel leaves the typed name in the buffer, while an accepted OK clears it.
    if (ImGui::Button("Cancel", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return result;
}

}  // namespace velloran

namespace velloran {

void drawSelectableList(const char* childId, const ImVec2& size, std::size_t count,
                        const std::function<const char*(std::size_t)>& label, int& selectedIndex) {
    ImGui::BeginChild(childId, size, true, ImGuiWindowFlags_HorizontalScrollbar);
    ImGuiListClipper clipper;
    // The clipper works from a fixed row height, so only rows in view are built and label is not
    // called for the whole list.
    clipper.Begin(static_cast<int>(count), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
        for (int index = clipper.DisplayStart; index < clipper.DisplayEnd; ++index) {
            bool marked = index == selectedIndex;
            // The index serves as identity, so two objects with equal labels remain separate rows.
            ImGui::PushID(index);
            if (ImGui::Selectable(label(static_cast<std::size_t>(index)), &marked)) marked = true;
            ImGui::PopID();
            if (marked) selectedIndex = index;
        }
    }
    ImGui::EndChild();
}

}  // namespace velloran
