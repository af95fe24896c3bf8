/*
 * Draws the texture manager: a row of buttons, then a list with the details and a preview of the
 * selected texture. The import button only requests the picker; the chosen file is handled by
 * importChosenFile at the top of the function, and the two are linked by the same title.
 */
#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/ResourceManagerParts.h"
#include "editor/ResourceManagers.h"
#include "project/Demo.h"
#include "render/Texture.h"

namespace velloran {

namespace {

constexpr const char* PickerTitle = "Import image file";
constexpr std::array<std::string_view, 6> ImageExtensions{"png", "jpg", "jpeg", "PNG", "JPG", "JPEG"};

}  // namespace

void drawTextureManager(EditorState& state, Demo& demo) {
    // A reference, so the delete button, the list and the inspector all work on the one stored
    // index.
    int& selected = state.textureManager.selected;
    importChosenFile(state, demo, demo.textures, ObjectKind::Texture, PickerTitle, ImageExtensions, importTexture);
    if (ImGui::Button("Delete")) deleteSelectedResource(demo, ObjectKind::Texture, selected);
    ImGui::SameLine();
    countLine(demo.textures.size(), "Texture");
    ImGui::SameLine();
    if (ImGui::Button("Import image...")) requestResourcePicker(state.picker, PickerTitle);

    drawListAndInspector(
        demo.textures, 300, selected, [](const Texture& t) { return t.name.c_str(); },
        [&] {
            // The index may name no texture, for instance when the list is empty; the inspector
            // then stays blank.
            if (const Texture* texture = objectAt(demo.textures, selected)) {
                ImGui::TextUnformatted(texture->name.c_str());
                ImGui::Text("ID: %d    Dimensions: %d x %d", static_cast<int>(texture->glTexture), texture->width,
                            texture->height);
                ImGui::Image(textureId(texture->glTexture),
                             ImVec2(256, static_cast<float>(previewHeight(texture->width, texture->height))));
            }
        });
}

}  // namespace velloran
