/*
 * Draws the window for event groups: a list to select from, an inspector that renames the selected
 * group and removes its members, and a dialog that puts the group on the timeline as an event. The
 * selection lives in the editor state and is checked against the project in each frame before the
 * dialog, list and inspector use it. The dialog is requested by a flag, which the modal's function
 * turns into an open popup.
 */
#include "editor/EventGroupManager.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "editor/EditorState.h"
#include "editor/FieldEdit.h"
#include "editor/GroupCommands.h"
#include "editor/WindowText.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "session/Status.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

constexpr const char* AddAsEventTitle = "Add as Event";

void drawAddAsEventModal(EditorState& state, Demo& demo, EventGroup* group) {
    EventGroupManagerView& window = state.eventGroupManager;
    if (window.addAsEventRequested) {
        // OpenPopup is called once per request; clearing the flag keeps the dialog from being
        // reopened on later frames after it was closed.
        ImGui::OpenPopup(AddAsEventTitle);
        window.addAsEventRequested = false;
    }
    if (!ImGui::BeginPopupModal(AddAsEventTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::InputText("Event name", &window.newGroupEventName);
    if (ImGui::Button("OK", ImVec2(120, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
        if (group) selectNewEvent(state, demo, addGroupAsEvent(demo, *group, window.newGroupEventName));
        window.newGroupEventName.clear();
        ImGui::CloseCurrentPopup();
    }
    // Applies to the item drawn last, so it has to stay between the OK button and Cancel.
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void drawSelectables(EventGroupManagerView& view, Demo& demo) {
    ImGui::BeginChild("Selectables", ImVec2(150, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    for (std::size_t i = 0; i < demo.eventGroups.size(); ++i) {
        EventGroup* group = demo.eventGroups[i].get();
        // ImGui derives an item's identity from its label, so the index keeps groups with equal
        // labels apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(group->name.c_str(), group == view.selected)) view.selected = group;
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void drawInspector(Demo& demo, EventGroup* group) {
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    const int index = groupIndex(demo, group);
    // Guards all reads of the group, which is null when the project has none.
    if (index >= 0) {
        ImGui::TextUnformatted("Name");
        if (auto name = completedNameField("##group name", group->name, LongNameFieldCapacity)) {
            const std::string refused =
                renameIfFree(demo, ObjectKind::EventGroup, static_cast<std::size_t>(index), *name);
            if (!refused.empty()) setStatus(refused, MessageSeverity::Warning);
        }
        ImGui::Separator();
        ImGui::Text("%d Event%s", static_cast<int>(group->events.size()), plural(group->events.size()));
        // The member count stands for "no removal": with three members, 3 means none and 1 the
        // second. Removing waits until the loop is over, as it would shift the members still to be
        // drawn.
        std::size_t removeAt = group->events.size();
        for (std::size_t j = 0; j < group->events.size(); ++j) {
            ImGui::PushID(static_cast<int>(j));
            ImGui::Selectable(group->events[j]->name.c_str(), false, 0, ImVec2(150, 16));
            ImGui::SameLine();
            if (ImGui::Button("Delete")) removeAt = j;
            ImGui::PopID();
        }
        if (removeAt < group->events.size()) removeGroupMember(demo, *group, removeAt);
    }
    ImGui::EndChild();
}

}  // namespace

void drawEventGroupManager(EditorState& state, Demo& demo) {
    EventGroupManagerView& view = state.eventGroupManager;
    // Handled before the selection check, so after a removal the first remaining group is selected
    // and drawn in the same frame.
    if (ImGui::Button("Delete")) deleteSelectedGroup(demo, view.selected);
    ImGui::SameLine();
    ImGui::Text("%d Group%s", static_cast<int>(demo.eventGroups.size()), plural(demo.eventGroups.size()));
    // A selection that is no longer in the project (removed, or another project was loaded)
    // gives way to the first group.
    if (groupIndex(demo, view.selected) < 0)
        view.selected = demo.eventGroups.empty() ? nullptr : demo.eventGroups.front().get();
    if (view.selected) {
        ImGui::SameLine();
        if (ImGui::Button("Add as Event")) view.addAsEventRequested = true;
    }
    // Called even without a selection, since an open modal has to be submitted in every frame to
    // stay open.
    drawAddAsEventModal(state, demo, view.selected);

    // The list comes before the inspector, so a click shows the newly selected group at once.
    drawSelectables(view, demo);
    ImGui::SameLine();
    drawInspector(demo, view.selected);
}

}  // namespace velloran
