/*
 * Draws the font window's content in two halves, fonts above and font textures below, after
 * importing a file the picker has delivered. The font selection is kept as an index; the texture
 * selection is kept as a pointer and turned into an index each frame. The dialog for a new texture
 * runs with the upper half, so a texture created there is already selected when the lower half is
 * drawn.
 */
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/EditorState.h"
#include "editor/FieldEdit.h"
#include "editor/ResourceCommands.h"
#include "editor/ResourceListing.h"
#include "editor/ResourceManagers.h"
#include "editor/ResourcePicker.h"
#include "editor/WindowText.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Font.h"
#include "render/FontTexture.h"
#include "session/Status.h"

namespace velloran {

namespace {

// Both the request and the later question for the chosen file use this title, so the two must stay
// the same.
constexpr const char* PickerTitle = "Import Font file";
constexpr const char* NewFontTextureTitle = "New Font Texture";
constexpr std::array<std::string_view, 2> FontExtensions{"ttf", "TTF"};

// Gives the list and the delete command the index they work with; a negative result tells the
// caller that the selected texture is not in the project.
int fontTextureIndex(const Demo& demo, const FontTexture* fontTexture) {
    return indexOfObject(demo.fontTextures, fontTexture);
}

// The button that asks for this dialog sits inside the "Inspector" child, which has its own ID
// stack. It only sets a flag, and the popup is opened here, at the level where it is also begun;
// otherwise the two IDs would differ and the dialog would not appear. `font` is null when no font
// is selected.
void drawNewFontTextureModal(FontManagerView& m, Demo& demo, Font* font) {
    if (m.newFontTextureRequested) {
        ImGui::OpenPopup(NewFontTextureTitle);
        m.newFontTextureRequested = false;
    }
    if (!ImGui::BeginPopupModal(NewFontTextureTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::InputText("Name", &m.newFontTextureName);
    ImGui::SetNextItemWidth(100);
    ImGui::InputInt("Width", &m.newFontTextureWidth, 1, 100);
    ImGui::SetNextItemWidth(100);
    ImGui::InputInt("Height", &m.newFontTextureHeight, 1, 100);
    // An empty name leaves the dialog open without a message; a refusal also leaves it open, with
    // the entries kept for correction.
    if (ImGui::Button("Create") && !m.newFontTextureName.empty()) {
        const std::string refusal =
            createFontTexture(demo, m.newFontTextureName, m.newFontTextureWidth, m.newFontTextureHeight, font);
        if (refusal.empty()) {
            ImGui::CloseCurrentPopup();
            m.selectedFontTexture = demo.fontTextures.back().get();  // ready for its text
            // Filled in here because the lower half loads the preview text only when the list's
            // choice differs from the selected texture, which is no longer so after the line
            // above.
            m.fontTexturePreviewText = m.selectedFontTexture->previewText;
        } else {
            setStatus(refusal, MessageSeverity::Warning);
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void drawFontHalf(EditorState& state, Demo& demo) {
    FontManagerView& m = state.fontManager;
    int& selected = m.selectedFont;
    Font* font = objectAt(demo.fonts, selected);

    ImGui::TextUnformatted("New Font size:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100);
    ImGui::InputInt("##NewFontSize", &m.newFontSize, 1);
    ImGui::SameLine();
    if (ImGui::Button("Import new Font...")) requestResourcePicker(state.picker, PickerTitle);
    if (font) {
        ImGui::SameLine();
        if (ImGui::Button("Delete")) {
            deleteSelectedResource(demo, ObjectKind::Font, selected);
            // The dialog drawn below must not create a texture from the font just deleted.
            font = nullptr;
        }
    }
    ImGui::SameLine();
    ImGui::Text("%d Font%s", static_cast<int>(demo.fonts.size()), plural(demo.fonts.size()));
    drawNewFontTextureModal(m, demo, font);

    drawSelectableList(
        "Selectables", ImVec2(300, 200), demo.fonts.size(), [&](std::size_t i) { return demo.fonts[i]->name.c_str(); },
        selected);
    // Looked up again, since the list may have changed the index and the deletion may have changed
    // what it refers to.
    font = objectAt(demo.fonts, selected);
    ImGui::SameLine();
    ImGui::BeginChild("Inspector", ImVec2(0, 200), true, ImGuiWindowFlags_HorizontalScrollbar);
    if (font) {
        ImGui::TextUnformatted("Name");
        // Yields a name only once the edit is complete and differs, so the rename runs once per
        // edit and not at each keystroke.
        if (auto name = completedNameField("##font name", font->name, LongNameFieldCapacity)) {
            if (const std::string refused = renameFont(demo, *font, *name); !refused.empty())
                setStatus(refused, MessageSeverity::Warning);
        }
        if (ImGui::Button("Create Font Texture...")) m.newFontTextureRequested = true;
        ImGui::Separator();
        ImGui::Text("Font size: %d", font->pointSize);
        ImGui::Image(textureId(font->atlasTexture), ImVec2(FontAtlasWidth, FontAtlasHeight));
    }
    ImGui::EndChild();
}

void drawFontTextureInspector(FontManagerView& m, Demo& demo, FontTexture& fontTexture) {
    if (ImGui::BeginCombo("##current_font", fontTexture.font ? fontTexture.font->name.c_str() : "<no font>")) {
        for (std::size_t i = 0; i < demo.fonts.size(); ++i) {
            Font* font = demo.fonts[i].get();
            // Fonts may share a name; the index keeps their entries' IDs apart.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(font->name.c_str(), font == fontTexture.font))
                setFontTextureFont(demo, fontTexture, font);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (ImGui::Checkbox("Centered", &fontTexture.centered)) {
        fontTexture.resize();  // the text is placed again
        markChanged(demo);
    }
    // A charsPerBeat of -1 stands for text that is not animated. The checkbox works on a local
    // copy, and the test below reads the field again, so the slider follows what the command made
    // of it.
    bool animated = fontTexture.charsPerBeat != -1;
    if (ImGui::Checkbox("Animated", &animated)) setFontTextureAnimated(demo, fontTexture, animated);
    if (fontTexture.charsPerBeat != -1) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(50);
        if (ImGui::SliderInt("Characters per Beat", &fontTexture.charsPerBeat, 1, 64)) markChanged(demo);
    }
    ImGui::Text("%s (%d x %d)", fontTexture.name.c_str(), fontTexture.width, fontTexture.height);
    ImGui::Separator();

    const Resolution& resolution = shell().resolution;
    // The sliders edit copies, so the texture still has its old size when resizeFontTexture is
    // called with the new one.
    int width = fontTexture.width;
    int height = fontTexture.height;
    ImGui::SetNextItemWidth(150);
    // The upper bound never falls below the lower: a window 50 wide gives the range 64 to 64, not
    // 64 to 50.
    const bool widthChanged = ImGui::SliderInt("width", &width, 64, std::max(64, resolution.windowWidth));
    ImGui::SetNextItemWidth(150);
    const bool heightChanged = ImGui::SliderInt("height", &height, 64, std::max(64, resolution.windowHeight));
    if (widthChanged || heightChanged) resizeFontTexture(demo, fontTexture, width, height);

    ImGui::Image(textureId(fontTexture.glTexture),
                 ImVec2(static_cast<float>(fontTexture.width), static_cast<float>(fontTexture.height)), ImVec2(0, 0),
                 ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(1, 1, 1, 0.502f));
    ImGui::TextUnformatted("Text (shown where an event sets none of its own):");
    // The field edits the view's own copy; each change goes into the stored preview text and is
    // also set as the text shown.
    if (ImGui::InputTextMultiline("##preview", &m.fontTexturePreviewText)) {
        fontTexture.previewText = m.fontTexturePreviewText;
        fontTexture.setText(m.fontTexturePreviewText);
    }
    if (ImGui::Button("Copy metrics to clipboard")) ImGui::SetClipboardText(fontTextureMetrics(fontTexture).c_str());
}

void drawFontTextureHalf(EditorState& state, Demo& demo) {
    FontManagerView& m = state.fontManager;
    int selected = fontTextureIndex(demo, m.selectedFontTexture);
    if (selected < 0) m.selectedFontTexture = nullptr;  // removed, or another project was loaded
    if (m.selectedFontTexture) {
        // The suffix keeps this button's ID apart from the "Delete" button of the upper half,
        // which is in the same window.
        if (ImGui::Button("Delete##font_texture")) {
            deleteSelectedResource(demo, ObjectKind::FontTexture, selected);
            m.selectedFontTexture = nullptr;
            // Cleared along with the pointer, so the list below starts with nothing selected.
            selected = -1;
        }
        ImGui::SameLine();
    }
    ImGui::Text("%d Font Texture%s", static_cast<int>(demo.fontTextures.size()), plural(demo.fontTextures.size()));

    drawSelectableList(
        "Font Textures", ImVec2(300, 0), demo.fontTextures.size(),
        [&](std::size_t i) { return demo.fontTextures[i]->name.c_str(); }, selected);
    FontTexture* chosen = objectAt(demo.fontTextures, selected);
    // A newly chosen texture shows its own text in the preview field.
    if (chosen && chosen != m.selectedFontTexture)
        m.fontTexturePreviewText = chosen->previewText.empty() ? chosen->currentText : chosen->previewText;
    // Must follow the comparison above, which needs the previous selection to notice a new choice.
    m.selectedFontTexture = chosen;
    ImGui::SameLine();
    ImGui::BeginChild("Font Texture Inspector", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
    // Called even with no texture chosen, so the watch also learns that the selection is gone. The
    // inspector's widgets must run between this call and `after`, which is told whether a widget
    // is still held and the gesture unfinished.
    state.watches.fontTexture.before(demo, chosen);
    if (chosen) drawFontTextureInspector(m, demo, *chosen);
    state.watches.fontTexture.after(demo, state.history, "Edit font texture", widgetHeld());
    ImGui::EndChild();
}

}  // namespace

void drawFontManager(EditorState& state, Demo& demo) {
    const std::string path = chooseResourceFile(state.picker, PickerTitle, ResourceFolder, FontExtensions);
    if (!path.empty()) {
        // Runs before the halves are drawn, so a new font is listed and selected in the same
        // frame. The message and the added font are handled separately, as an outcome may carry
        // either.
        const ImportOutcome outcome = importFont(demo, path, state.fontManager.newFontSize);
        if (!outcome.message.empty()) setStatus(outcome.message, importSeverity(outcome), MessageSource::Import);
        if (outcome.added) selectObject(state, demo, ObjectKind::Font, demo.fonts.back().get());
    }
    drawFontHalf(state, demo);
    drawFontTextureHalf(state, demo);
}

}  // namespace velloran
