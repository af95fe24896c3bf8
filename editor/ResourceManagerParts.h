#pragma once
// What the Data, Texture, Sample and Model managers share: the import through the shared file
// picker, the count line, and the list of names beside the selection's inspector.

#include <imgui.h>

#include <span>
#include <string>
#include <string_view>

#include "editor/EditorState.h"
#include "editor/ResourceCommands.h"
#include "editor/ResourceListing.h"
#include "editor/ResourcePicker.h"
#include "editor/WindowText.h"
#include "project/Demo.h"
#include "project/ObjectKind.h"
#include "session/Status.h"

namespace velloran {

// The manager's picker, drawn at the window's root: a file chosen there is imported into
// `objects` (the collection `import` adds to), the outcome reported, and a new object becomes
// the selection.
template <typename Collection>
void importChosenFile(EditorState& state, Demo& demo, const Collection& objects, ObjectKind kind,
                      const char* pickerTitle, std::span<const std::string_view> extensions,
                      ImportOutcome (*import)(Demo&, const std::string&)) {
    const std::string path = chooseResourceFile(state.picker, pickerTitle, ResourceFolder, extensions);
    if (path.empty()) return;
    const ImportOutcome outcome = import(demo, path);
    if (!outcome.message.empty()) setStatus(outcome.message, importSeverity(outcome), MessageSource::Import);
    if (outcome.added) selectObject(state, demo, kind, objects.back().get());
}

// "3 Textures".
inline void countLine(std::size_t count, const char* noun) {
    ImGui::Text("%d %s%s", static_cast<int>(count), noun, plural(count));
}

// The objects' names in a list `listWidth` wide (`label(i)` names the i-th), and beside it the
// "Inspector" child, which `inspect` fills.
template <typename Collection, typename Label, typename Inspect>
void drawListAndInspector(const Collection& objects, float listWidth, int& selected, Label label, Inspect inspect) {
    drawSelectableList(
        "Selectables", ImVec2(listWidth, 0), objects.size(), [&](std::size_t i) { return label(*objects[i]); },
        selected);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    inspect();
    ImGui::EndChild();
}

}  // namespace velloran
