/*
 * Draws the texture window each frame: it first handles an image chosen in the picker, then the
 * buttons, then the list of names with an inspector beside it. The stored selection index ties
 * these parts together, and an import selects the new texture before the list is drawn.
 */
#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/EditorState.h"
#include "editor/ResourceCommands.h"
#include "editor/ResourceListing.h"
#include "editor/ResourceManagers.h"
#include "editor/ResourcePicker.h"
#include "project/Demo.h"
#include "render/Texture.h"
#include "session/Status.h"

namespace velloran {

namespace {

constexpr const char* PickerTitle = "Import image file";
constexpr std::array<std::string_view, 6> ImageExtensions{"png", "jpg", "jpeg", "PNG", "JPG", "JPEG"};

}  // namespace

void drawTextureManager(EditorState& state, Demo& demo) {
    // A reference and not a copy, so a change to the stored index during this call is seen by the
    // list and the inspector below.
    int& selected = state.selections.selectedTextureIndex;
    const std::string path = chooseResourceFile(state.managers, PickerTitle, ResourceFolder, ImageExtensions);
    if (!path.empty()) {
        const ImportOutcome outcome = importTexture(demo, path);
        if (!outcome.message.empty()) setStatus(outcome.message, importSeverity(outcome), MessageSource::Import);
        // Takes the last texture as the imported one, which relies on the import appending to the
        // list.
        if (outcome.added) selectObject(state, demo, ObjectKind::Texture, demo.textures.back().get());
    }
    // Runs before the list and the inspector, so both are drawn from the textures that remain.
    if (ImGui::Button("Delete")) deleteSelectedResource(demo, ObjectKind::Texture, selected);
    ImGui::SameLine();
    ImGui::Text("%d Texture%s", static_cast<int>(demo.textures.size()), demo.textures.size() == 1 ? "" : "s");
    ImGui::SameLine();
    if (ImGui::Button("Import image...")) requestResourcePicker(state.managers, PickerTitle);

    drawSelectableList("Selectables", ImVec2(300, 0), demo.textures.size(),
                       [&](std::size_t i) { return demo.textures[i]->name.c_str(); }, selected);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    // With no texture at the selected index the pane stays empty.
    if (const Texture* texture = objectAt(demo.textures, selected)) {
        ImGui::TextUnformatted(texture->name.c_str());
        ImGui::Text("ID: %d    Dimensions: %d x %d", static_cast<int>(texture->glTexture), texture->width,
                    texture->height);
        // The GL name is widened to pointer size first, since the image call takes an opaque id
        // and not an integer.
        const auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->glTexture));
        ImGui::Image(id, ImVec2(256, static_cast<float>(previewHeight(texture->width, texture->height))));
    }
    // Dear ImGui wants this call for every BeginChild, whatever that returned, so it stands
    // outside the condition.
    ImGui::EndChild();
}

}  // namespace velloran
