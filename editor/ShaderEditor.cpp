/*
 * Draws the shader editing window afresh each frame and turns clicks and typing into calls on the
 * shader and project commands. drawShaderEditor settles the selection and looks at the files on
 * disk first, then draws from top to bottom: program list, buttons with their dialogs, disk
 * conflicts, numbers panel, build messages and the two source tabs. What must outlast a frame sits
 * in ShaderEditorState, where a request flag set by one widget is cleared by the code that acts on
 * it. Commands can remove or replace the selected program, so its pointer is fetched again after
 * the buttons and the conflict choices have run.
 */
#include "editor/ShaderEditor.h"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/EditorState.h"
#include "editor/FieldEdit.h"
#include "editor/ShaderCommands.h"
#include "project/Demo.h"
#include "project/ShaderToySound.h"
#include "project/ProjectEdits.h"
#include "render/ShaderProgram.h"

namespace velloran {

namespace {

// ImGui finds a popup by its title, so OpenPopup and BeginPopupModal must be given the same
// string; sharing these constants keeps the pairs equal.
constexpr const char* FragmentNameTitle = "Edit fragment shader filename";
constexpr const char* VertexNameTitle = "Edit vertex shader filename";
constexpr const char* UniformsTitle = "Uniforms";
constexpr float DialogButtonWidth = 120.0f;
constexpr float ErrorsHeight = 64.0f;
constexpr float SplitterHeight = 8.0f;
constexpr float ComboWidth = 300.0f;
const ImVec4 ConstantNameColour(0.0f, 1.0f, 0.0f, 1.0f);
const ImVec4 ConflictColour(1.0f, 0.6f, 0.2f, 1.0f);

// One line per source file another program changed while the project holds unsaved edits of
// it, until the user chooses; its save is held back meanwhile.
void drawSourceConflicts(EditorState& state, Demo& demo) {
    int id = 0;
    for (const SourceConflict& conflict : sourceConflicts(demo)) {
        // The two buttons have the same labels for each conflict; the pushed number keeps their
        // ImGui IDs apart.
        ImGui::PushID(id++);
        ImGui::TextColored(
            ConflictColour,
            "%s changed on disk while you have unsaved edits; saving it waits for your choice:", conflict.path.c_str());
        ImGui::SameLine();
        const bool reload = ImGui::Button("Reload from disk");
        ImGui::SameLine();
        const bool keep = ImGui::Button("Keep mine");
        // Popped before the choice is acted on, so the early returns below leave the ID stack
        // balanced.
        ImGui::PopID();
        // One choice per frame: the list was taken before the choice changed it.
        if (reload) return reloadFromDisk(state, demo, *conflict.program, conflict.stage);
        if (keep) return keepMine(*conflict.program, conflict.stage);
    }
}

void drawProgramCombo(EditorState& state, Demo& demo, ShaderProgram& program) {
    ImGui::SetNextItemWidth(ComboWidth);
    // A closed combo returns false and must not be followed by EndCombo, hence the return here
    // instead of a skip to the end.
    if (!ImGui::BeginCombo("Shader", program.fragmentFilename.c_str())) return;
    for (std::size_t i = 0; i < demo.shaders.size(); ++i) {
        const bool selected = static_cast<int>(i) == state.shaderEditor.selectedProgramIndex;
        // Programs can share a fragment filename, and ImGui derives the ID from the label, so the
        // list index is what tells two such entries apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(demo.shaders[i]->fragmentFilename.c_str(), selected))
            selectProgram(state, demo, static_cast<int>(i));
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// Draws the rename dialog of one stage, picking title, request flag and text buffer by that stage.
// drawButtons fills the buffer and sets the flag just before calling this, so the dialog opens in
// the same frame as the click.
void drawNameDialog(EditorState& state, Demo& demo, ShaderStage stage) {
    ShaderEditorState& editor = state.shaderEditor;
    const bool fragment = stage == ShaderStage::Fragment;
    const char* title = fragment ? FragmentNameTitle : VertexNameTitle;
    bool& requested = fragment ? editor.fragmentNameRequested : editor.vertexNameRequested;
    auto& buffer = fragment ? editor.fragmentNameBuffer : editor.vertexNameBuffer;
    // The flag is a one-shot request: left set, it would open the popup again on each frame, even
    // after OK or Cancel. Opening happens here, next to BeginPopupModal, because both must see the
    // same ID stack.
    if (requested) {
        ImGui::OpenPopup(title);
        requested = false;
    }
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // The size counts the terminating zero: the buffer has 256 bytes, so a name can take up to
    // 255.
    ImGui::InputText("Filename", buffer.data(), buffer.size());
    if (ImGui::Button("OK", ImVec2(DialogButtonWidth, 0))) {
        // A rename that returns false leaves the dialog open with the typed name still in the
        // buffer.
        if (renameSourceFile(state, demo, stage, buffer.data())) ImGui::CloseCurrentPopup();
    }
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(DialogButtonWidth, 0))) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Draws one editable row per uniform definition. Changes to the numbers go straight into the
// definition and mark the project changed; names go through renameUniform, and a deletion waits
// until the rows are done.
void drawUniformRows(Demo& demo, ShaderProgram& program) {
    ImGui::PushItemWidth(100);
    // The list's size stands for "nothing to delete". With 3 uniforms it starts at 3, and the test
    // after the loop, 3 < 3, fails; a click in the second row makes it 1, which passes.
    std::size_t deleteAt = program.uniformDefs.size();
    for (std::size_t i = 0; i < program.uniformDefs.size(); ++i) {
        UniformDef& def = *program.uniformDefs[i];
        ImGui::PushID(static_cast<int>(i));
        // First in the row, where a row wider than the dialog cannot cut it off.
        if (ImGui::Button("Delete")) deleteAt = i;
        ImGui::SameLine();
        // strncpy adds no terminator when it fills its limit. The array has one byte more than is
        // copied and starts zeroed, so a name of 255 bytes or longer is cut but still ends in
        // zero.
        char name[FileNameCapacity + 1] = {};
        std::strncpy(name, def.name.c_str(), FileNameCapacity);
        ImGui::SetNextItemWidth(200);
        // InputText reports each edit rather than only the finished name, so a rename runs for
        // each change while the user types.
        if (ImGui::InputText("##uniform_name", name, sizeof name)) renameUniform(demo, program, i, name);
        ImGui::SameLine();
        bool found = uniformFound(def);
        // The checkbox is an indicator only: it is disabled and works on a local copy, so a click
        // cannot alter whether the uniform counts as found.
        ImGui::BeginDisabled();
        ImGui::Checkbox("##uniform_found", &found);
        ImGui::EndDisabled();
        bool changed = false;
        ImGui::SameLine();
        // Both step arguments are 0, which makes InputFloat leave out its plus and minus buttons
        // and keeps the row narrow.
        auto number = [](const char* label, float& value) {
            return completedFloatField(value, label,
                                       [&](float& v) { return ImGui::InputFloat(label, &v, 0.0f, 0.0f, "%.3f"); });
        };
        // The compound |= still calls number() when changed is already true. A short-circuiting ||
        // would leave out the later fields of the row in the frame an earlier one changes.
        changed |= number("min", def.minValue);
        ImGui::SameLine();
        changed |= number("max", def.maxValue);
        ImGui::SameLine();
        changed |= number("default", def.defaultValue);
        if (changed) markChanged(demo);
        ImGui::PopID();
    }
    ImGui::PopItemWidth();
    // Deleting only now keeps the indices and the def references of the loop valid, and lets the
    // item width and row IDs be popped first.
    if (deleteAt < program.uniformDefs.size()) deleteUniform(demo, program, deleteAt);
}

// Draws the modal list of uniform definitions with its add buttons. The widgets that edit
// definitions stand between the watch's before() and after(), so the change they make can reach
// the undo history; a new editing widget belongs between the two as well.
void drawUniformsDialog(EditorState& state, Demo& demo, ShaderProgram& program) {
    ShaderEditorState& editor = state.shaderEditor;
    if (editor.uniformsRequested) {
        ImGui::OpenPopup(UniformsTitle);
        editor.uniformsRequested = false;
    }
    if (!ImGui::BeginPopupModal(UniformsTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // drawButtons clears this ahead of each call, so it stays true only for a frame in which the
    // dialog was really drawn.
    editor.uniformDialogOpen = true;
    state.watches.uniforms.before(demo, &program);
    ImGui::Text("Uniforms for %s", program.fragmentFilename.c_str());
    ImGui::Separator();
    if (ImGui::Button("Add##uniform")) addUntitledUniform(demo, program);
    ImGui::SameLine();
    if (ImGui::Button("Add Camera Position")) addCameraUniforms(demo, program, CameraDefinitionSet::Position);
    ImGui::SameLine();
    if (ImGui::Button("Add Camera Direction")) addCameraUniforms(demo, program, CameraDefinitionSet::Direction);
    ImGui::SameLine();
    if (ImGui::Button("Add Camera Up Vector")) addCameraUniforms(demo, program, CameraDefinitionSet::UpVector);
    ImGui::Separator();
    drawUniformRows(demo, program);
    state.watches.uniforms.after(demo, state.history, "Edit uniforms", widgetHeld());
    ImGui::Separator();
    if (ImGui::Button("Close", ImVec2(DialogButtonWidth, 0))) {
        // The flag was set earlier in this same frame, so Close has to take it back here.
        editor.uniformDialogOpen = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Shows the annotated constants of the fragment source as rows of sliders, with a colour field
// after a row's third value, and a splitter below that sets the panel's height.
void drawNumbersPanel(EditorState& state, Demo& demo) {
    ShaderEditorState& editor = state.shaderEditor;
    ImGui::BeginChild("##numbers_panel", ImVec2(0, static_cast<float>(editor.numbersPanelHeight)), true);
    ImGui::PushItemWidth(128);
    // The rows below hold indices into this list, so a stale list is scanned again before they are
    // built from it.
    if (editor.constantsDirty) {
        editor.constants = scanConstants(editor.fragmentBuffer);
        editor.constantsDirty = false;
    }
    // One change per frame: a rewrite moves every later literal, so the list is rebuilt first.
    bool changed = false;
    const std::vector<NumberRow> rows = numberRows(editor.constants);
    // The loops end through their conditions and not by break or return, so the PopID calls still
    // run after a change and the stack stays balanced.
    for (std::size_t r = 0; r < rows.size() && !changed; ++r) {
        const NumberRow& row = rows[r];
        ImGui::PushID(static_cast<int>(r));
        float values[3] = {};
        for (std::size_t k = 0; k < row.constants.size() && !changed; ++k) {
            const SourceConstant& constant = editor.constants[row.constants[k]];
            // atof stops at the first character that cannot belong to a number, so a literal such
            // as "0.50f" reads as 0.5.
            float value = static_cast<float>(std::atof(constant.literalText.c_str()));
            // Gathers the first three values for the colour field: a row of 0.2, 0.4 and 0.6 has
            // filled the array when k reaches 2. The bound keeps a longer row from writing past
            // its end.
            if (k < 3) values[k] = value;
            if (k == 0) {
                ImGui::TextColored(ConstantNameColour, "%s", constant.name.c_str());
                ImGui::SameLine();
            } else {
                ImGui::SameLine();
            }
            ImGui::PushID(static_cast<int>(k));
            if (finiteFloatField(value, constant.name, [&](float& v) {
                    return ImGui::SliderFloat("##constant", &v, constant.minValue, constant.maxValue, "%.3f");
                })) {
                setConstant(state, demo, row.constants[k], value);
                changed = true;
            }
            ImGui::PopID();
            // Skipped when a slider has just rewritten the source, since the row's positions no
            // longer match the text and a second rewrite would use them.
            if (k == 2 && !changed) {
                ImGui::SameLine();
                ImGui::SetNextItemWidth(128);
                if (ImGui::ColorEdit3("##colour", values, ImGuiColorEditFlags_NoLabel)) {
                    setColourRow(state, demo, row, values);
                    changed = true;
                }
            }
        }
        ImGui::PopID();
    }
    ImGui::PopItemWidth();
    ImGui::EndChild();

    // An invisible strip across the window acts as the drag handle; it is an item of its own, so
    // it stays active while the button is held even if the pointer leaves it.
    ImGui::InvisibleButton("##splitter_numbers_pane", ImVec2(ImGui::GetWindowContentRegionMax().x, SplitterHeight));
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    // Follows the mouse by its movement per frame: a height of 100 dragged down by 12 becomes 112,
    // and dragging up by 130 from there gives -18, which is held at 0.
    if (ImGui::IsItemActive())
        editor.numbersPanelHeight =
            std::max(0, editor.numbersPanelHeight + static_cast<int>(ImGui::GetIO().MouseDelta.y));
}

// Lists one stage's build messages. The caller's id counter is shared by reference, so numbering
// runs on from the vertex list into the fragment list and equal texts still get different IDs.
void drawMessages(EditorState& state, const std::vector<ShaderMessage>& messages, ShaderStage stage, int& id) {
    const char* stageName = stage == ShaderStage::Fragment ? "Fragment" : "Vertex";
    for (const ShaderMessage& message : messages) {
        ImGui::PushID(id++);
        // Only a message with a positive line number has a place in the source to jump to; the
        // others are plain text that cannot be clicked.
        if (message.line > 0) {
            const std::string label =
                std::string(stageName) + " line " + std::to_string(message.line) + ": " + message.text;
            if (ImGui::Selectable(label.c_str())) goToMessage(state, stage, message);
        } else {
            ImGui::Text("%s: %s", stageName, message.text.c_str());
        }
        ImGui::PopID();
    }
}

void drawErrors(EditorState& state, ShaderProgram* program) {
    ImGui::BeginChild("Errors", ImVec2(0, ErrorsHeight), true);
    // Without a program the box is still drawn, empty, so the layout does not shift.
    if (program) {
        const ShaderBuildReport& report = state.shaderEditor.report;
        if (report.keptLastGood) ImGui::TextUnformatted(KeptLastGoodNote);
        int id = 0;
        drawMessages(state, report.vertex, ShaderStage::Vertex, id);
        drawMessages(state, report.fragment, ShaderStage::Fragment, id);
        // When no message could be assigned to either stage, the raw log is the only account of
        // the build and is shown whole. Otherwise the lists cover the stages, and just the log's
        // tail from the linker prefix onward is added.
        if (report.vertex.empty() && report.fragment.empty()) {
            ImGui::TextUnformatted(program->compileLog.c_str());
        } else if (const auto link = program->compileLog.find(LinkerErrorPrefix); link != std::string::npos) {
            ImGui::TextUnformatted(program->compileLog.c_str() + link);
        }
    }
    ImGui::EndChild();
}

// Returns true when an item may have changed the pane's text. The pane clears its changed flag
// when it is drawn, so the caller hands such an edit on at once, as it does with typed ones.
bool drawEditMenu(EditorState& state, CodeEditor& pane) {
    if (!ImGui::BeginMenu("Edit")) return false;
    bool edited = false;
    // The shortcut texts are only displayed; ImGui does not act on them. An item counts as an edit
    // even if the text ends up the same, and drawSourcePane compares the texts before applying it.
    if (ImGui::MenuItem("Undo", "Ctrl-Z", false, pane.canUndo())) pane.undo(), edited = true;
    if (ImGui::MenuItem("Redo", "Ctrl-Y", false, pane.canRedo())) pane.redo(), edited = true;
    ImGui::Separator();
    if (ImGui::MenuItem("Copy", "Ctrl-C", false, pane.hasSelection())) pane.copy();
    if (ImGui::MenuItem("Cut", "Ctrl-X", false, pane.hasSelection())) pane.cut(), edited = true;
    if (ImGui::MenuItem("Delete", "Del", false, pane.hasSelection())) pane.deleteForward(), edited = true;
    // The clipboard text can be a null pointer as well as an empty string, and Paste is greyed out
    // for both.
    const char* clipboard = ImGui::GetClipboardText();
    if (ImGui::MenuItem("Paste", "Ctrl-V", false, clipboard && *clipboard)) pane.paste(), edited = true;
    ImGui::Separator();
    if (ImGui::MenuItem("Find", "Ctrl-F")) findSelection(pane, state.shaderEditor.search);
    if (ImGui::MenuItem("Find Next", "F3")) findNext(pane, state.shaderEditor.search);
    if (ImGui::MenuItem("Select all")) pane.setSelection({0, 0}, {pane.lineCount(), 0});
    ImGui::EndMenu();
    return edited;
}

void drawViewMenu(ShaderEditorState& editor, CodeEditor& pane) {
    if (!ImGui::BeginMenu("View")) return;
    if (ImGui::MenuItem("Dark palette")) pane.setPalette(DarkPalette);
    if (ImGui::MenuItem("Light palette")) pane.setPalette(LightPalette);
    if (ImGui::MenuItem("Retro blue palette")) pane.setPalette(RetroBluePalette);
    if (ImGui::MenuItem("Big code font", nullptr, editor.bigCodeFont)) editor.bigCodeFont = !editor.bigCodeFont;
    ImGui::EndMenu();
}

void drawSearchRow(ShaderEditorState& editor, CodeEditor& pane) {
    ImGui::TextUnformatted("Search:");
    ImGui::SameLine();
    // SetKeyboardFocusHere applies to the next widget, so it has to come directly before the
    // search field. Cleared at once, or the field would take the focus on each frame.
    if (editor.focusSearch) {
        ImGui::SetKeyboardFocusHere();
        editor.focusSearch = false;
    }
    char field[SearchTextCapacity + 1] = {};
    std::strncpy(field, editor.search.text.c_str(), SearchTextCapacity);
    ImGui::SetNextItemWidth(200);
    if (ImGui::InputText("##search", field, sizeof field)) {
        // Each change of the text searches again from the first match, then asks for the focus on
        // the next frame so that typing can go on.
        editor.search.text = field;
        findFirst(pane, editor.search);
        editor.focusSearch = true;
    }
    // Enter ends editing of the field, as does a click elsewhere. Checking the key as well lets
    // only Enter step to the next match.
    if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
        findNext(pane, editor.search);
        editor.focusSearch = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("First")) findFirst(pane, editor.search);
    ImGui::SameLine();
    // The button comes first in the condition so that it is drawn even without matches; the second
    // test only withholds the action.
    if (ImGui::Button("Next") && !editor.search.matches.empty()) findNext(pane, editor.search);
    ImGui::SameLine();
    ImGui::TextUnformatted(matchCountText(editor.search.matches.size()).c_str());
}

// Draws one stage's menus, search row and code pane, and passes changed text to applyPaneEdit.
// drawTabs calls it just for the tab in front, so the search and its keys act on the pane the user
// sees.
void drawSourcePane(EditorState& state, Demo& demo, ShaderStage stage) {
    ShaderEditorState& editor = state.shaderEditor;
    CodeEditor& pane = stage == ShaderStage::Fragment ? editor.fragmentEditor : editor.vertexEditor;
    if (ImGui::BeginMenuBar()) {
        const bool edited = drawEditMenu(state, pane);
        drawViewMenu(editor, pane);
        ImGui::EndMenuBar();
        if (edited) {
            std::string text = pane.getText();
            const std::string& shown = stage == ShaderStage::Fragment ? editor.fragmentBuffer : editor.vertexBuffer;
            // The buffer holds the text as last exchanged with the program, so a menu item that
            // changed nothing, such as pasting a selection over itself, triggers no edit.
            if (text != shown) applyPaneEdit(state, demo, stage, std::move(text));
        }
    }
    drawSearchRow(editor, pane);

    // The scale belongs to the window, not the pane, so it is set back after rendering; otherwise
    // the search row and menus would grow too.
    if (editor.bigCodeFont) ImGui::SetWindowFontScale(2.0f);
    pane.render("TextEditor");
    if (editor.bigCodeFont) ImGui::SetWindowFontScale(1.0f);
    // Read after render(), which handles the typing of this frame; asked earlier, the flag would
    // not yet show it.
    if (pane.textChanged()) applyPaneEdit(state, demo, stage, pane.getText());

    const ImGuiIO& io = ImGui::GetIO();
    // Requires Ctrl alone, so combinations with Shift, Alt or the system key stay free for others.
    // The false argument turns off key repeat, giving one search per press.
    if (io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper && ImGui::IsKeyPressed(SDL_SCANCODE_F, false)) {
        findSelection(pane, editor.search);
    } else if (ImGui::IsKeyPressed(SDL_SCANCODE_F3, false) && !editor.search.matches.empty()) {
        findNext(pane, editor.search);
    }
}

void drawTabs(EditorState& state, Demo& demo) {
    ShaderEditorState& editor = state.shaderEditor;
    if (!ImGui::BeginTabBar("MyTabBar")) return;
    const ShaderStage stages[2] = {ShaderStage::Fragment, ShaderStage::Vertex};
    for (ShaderStage stage : stages) {
        ImGuiTabItemFlags flags = 0;
        // The request is dropped once passed on; kept, it would force this tab to the front again
        // and stop the user from switching. If the tab bar is not drawn, it stays pending.
        if (editor.requestedTab == stage) {
            flags = ImGuiTabItemFlags_SetSelected;
            editor.requestedTab.reset();
        }
        if (ImGui::BeginTabItem(stage == ShaderStage::Fragment ? "Fragment" : "Vertex", nullptr, flags)) {
            drawSourcePane(state, demo, stage);
            ImGui::EndTabItem();
        }
    }
    ImGui::EndTabBar();
}

void drawButtons(EditorState& state, Demo& demo, ShaderProgram* program) {
    ShaderEditorState& editor = state.shaderEditor;
    // The dialog is requested only if the name buffer could be filled, so it does not open on a
    // failed fill.
    if (ImGui::Button("Fragment name") && fillNameBuffer(state, demo, ShaderStage::Fragment))
        editor.fragmentNameRequested = true;
    ImGui::SameLine();
    if (ImGui::Button("Vertex name") && fillNameBuffer(state, demo, ShaderStage::Vertex))
        editor.vertexNameRequested = true;
    if (program) {
        drawNameDialog(state, demo, ShaderStage::Fragment);
        drawNameDialog(state, demo, ShaderStage::Vertex);
    }
    ImGui::SameLine();
    if (ImGui::Button("New")) newProgram(state, demo);
    ImGui::SameLine();
    if (ImGui::Button("Delete")) deleteSelectedProgram(state, demo);
    ImGui::SameLine();
    if (ImGui::Button("Duplicate")) duplicateSelectedProgram(state, demo);
    ImGui::SameLine();
    ImGui::Checkbox("Auto-recompile", &editor.autoRecompile);
    // With auto-recompile on, edits trigger the build themselves, so the manual button appears
    // only when it is off.
    if (!editor.autoRecompile) {
        ImGui::SameLine();
        if (ImGui::Button("Compile")) compileSelected(state, demo);
    }
    if (ImGui::Button("Load")) loadSelected(state, demo);
    ImGui::SameLine();
    if (ImGui::Button("Save")) saveSelected(state, demo);
    ImGui::SameLine();
    if (ImGui::Button("Add ShaderToy header")) addShaderToyHeaderToSelected(state, demo);
    ImGui::SameLine();
    if (ImGui::Button("Constants")) toggleConstants(editor);
    // Commands may have removed or replaced the program.
    program = selectedProgram(state, demo);
    if (program && namesMainSound(program->fragmentSource)) {
        ImGui::SameLine();
        if (ImGui::Button("Render soundtrack")) renderSoundtrackOfSelected(state, demo);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Plays out mainSound for the whole project and makes it the soundtrack");
    }
    // Reset before the dialog gets its chance to set it, which also leaves it false when no
    // program is selected.
    editor.uniformDialogOpen = false;
    if (program) drawUniformsDialog(state, demo, *program);
    ImGui::SameLine();
    // The dialog was already drawn above, so this request takes effect on the next frame. The
    // button comes first in the condition and thus stays visible without a program.
    if (ImGui::Button("Uniforms") && program) editor.uniformsRequested = true;
    ImGui::SameLine();
    ImGui::Checkbox("Keep last good program", &editor.keepLastGoodProgram);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("While the edited text fails to build, effects keep drawing the last program that linked");
}

}  // namespace

void drawShaderEditor(EditorState& state, Demo& demo) {
    // Runs before anything reads the selection, because the lookup below and the panes depend on
    // it being settled for this frame.
    settleSelection(state, demo);
    checkExternalChanges(state, demo, SDL_GetTicks());

    ShaderProgram* program = selectedProgram(state, demo);
    if (program) {
        drawProgramCombo(state, demo, *program);
        ImGui::SameLine();
    }
    drawButtons(state, demo, program);
    drawSourceConflicts(state, demo);
    // New, Delete or Reload from disk may have run since the first lookup, so the old pointer
    // could refer to a program that is gone.
    program = selectedProgram(state, demo);

    // An empty list means the panel is hidden. The Constants button is drawn earlier, so toggling
    // it shows here in the same frame.
    if (!state.shaderEditor.constants.empty()) drawNumbersPanel(state, demo);
    drawErrors(state, program);
    if (program) drawTabs(state, demo);
}

}  // namespace velloran
