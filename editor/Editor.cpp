#include "editor/Editor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "editor/BackupWriter.h"
#include "editor/EditorCommands.h"
#include "editor/EditorRunState.h"
#include "editor/EditorState.h"
#include "editor/ShaderToyImportCommand.h"
#include "editor/FrameExport.h"
#include "editor/HistoryCommands.h"
#include "editor/LiveControlCommands.h"
#include "editor/RocketCommands.h"
#include "editor/MainMenu.h"
#include "editor/MessagesWindow.h"
#include "editor/ShaderCommands.h"
#include "editor/TimelineView.h"
#include "editor/TransportRow.h"
#include "platform/Installed.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "session/CurrentProject.h"
#include "session/LiveControl.h"
#include "session/RocketSync.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"
#include "session/Transport.h"

namespace velloran {

namespace {

constexpr const char* MainWindowTitle = "Velloran :: 0.10";

DisplayGeometry displayGeometry() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const Resolution& resolution = shell().resolution;
    return {display.x, display.y,
            static_cast<float>(resolution.windowWidth) / static_cast<float>(resolution.windowHeight)};
}

void place(const Placement& placement, ImGuiCond condition) {
    ImGui::SetNextWindowPos(ImVec2(placement.x, placement.y), condition);
    ImGui::SetNextWindowSize(ImVec2(placement.width, placement.height), condition);
}

// A window the UI library has neither drawn nor remembered opens where no other window opened.
void placeNewWindow(EditorState& state, const char* title, const std::optional<Placement>& size,
                    const DisplayGeometry& display) {
    if (ImGui::FindWindowByName(title) || ImGui::FindWindowSettings(ImHashStr(title))) return;
    constexpr float DefaultWidth = 400, DefaultHeight = 300;  // the estimate for windows that size themselves
    const Placement at = cascadePlacement(state.cascadedWindows++, size ? size->width : DefaultWidth,
                                          size ? size->height : DefaultHeight, display);
    ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_FirstUseEver);
}

void placeToolWindow(EditorState& state, const ToolWindowInfo& window, const DisplayGeometry& display) {
    if (state.arrangePending) {
        if (auto arranged = arrangedPlacement(window.id, display, state.windows)) {
            place(*arranged, ImGuiCond_Always);
            return;
        }
    }
    const std::optional<Placement> size = firstUseSize(window.id);
    placeNewWindow(state, window.title, size, display);
    if (size) ImGui::SetNextWindowSize(ImVec2(size->width, size->height), ImGuiCond_FirstUseEver);
}

// Windows whose text is read: a window lying over one of them is drawn opaque, so the code or
// messages behind do not show through its own. Over the demo, windows stay see-through.
bool overText(const ToolWindowInfo& window) {
    const ImGuiWindow* self = ImGui::FindWindowByName(window.title);
    if (!self || !self->WasActive) return false;
    for (const ToolWindowInfo& textWindow : toolWindows()) {
        if (!textWindow.readText || textWindow.id == window.id) continue;
        const ImGuiWindow* text = ImGui::FindWindowByName(textWindow.title);
        if (text && text->WasActive && !text->Collapsed && self->Rect().Overlaps(text->Rect())) return true;
    }
    return false;
}

void drawToolWindows(EditorState& state, Demo& demo) {
    const DisplayGeometry display = displayGeometry();
    for (const ToolWindowInfo& window : toolWindows()) {
        bool& open = state.windows.*window.flag;
        if (!open) continue;
        placeToolWindow(state, window, display);
        if (!state.seeThrough && overText(window)) ImGui::SetNextWindowBgAlpha(1.0f);
        if (ImGui::Begin(window.title, &open, window.windowFlags)) window.draw(state, demo);
        ImGui::End();
    }
}

void placeMainWindow(EditorState& state) {
    const DisplayGeometry display = displayGeometry();
    if (state.arrangePending) {
        const Placement main = mainWindowArranged(display);
        ImGui::SetWindowPos(ImVec2(main.x, main.y), ImGuiCond_Always);
        ImGui::SetWindowSize(ImVec2(main.width, main.height), ImGuiCond_Always);
        state.arrangePending = false;
    }
    if (state.seeThrough) {
        const Placement main = mainWindowSeeThrough(display);
        ImGui::SetWindowPos(ImVec2(main.x, main.y), ImGuiCond_Always);
        ImGui::SetWindowSize(ImVec2(main.width, main.height), ImGuiCond_Always);
    }
}

// The first draw: the editor starts following the project edits, and, with no remembered
// layout (every window would open at the same default place), lays the windows out as Arrange
// does. A layout the UI library remembers is kept.
void firstDraw(EditorState& state) {
    if (state.shownBefore) return;
    state.shownBefore = true;
    state.uiDemoOffered = std::getenv("VELLORAN_UI_DEMO") != nullptr;
    setProjectEditListener([](ObjectKind kind, const void* object) { forgetObject(editorState(), kind, object); });
    setProjectRestoreListener(
        [](ObjectKind kind, const void* object) { selectObject(editorState(), currentDemo(), kind, object); });
    ProjectCommandHooks hooks;
    hooks.projectReplaced = [] {
        forgetProject(editorState());
        editorState().watches.forget();
        editorState().history.reset(currentDemo());
        noteSavedSources(editorState(), currentDemo());
    };
    hooks.projectSaved = [] {
        noteProjectSaved(installed<EditorRunState>().backups);
        editorState().history.markSaved(currentDemo());
        noteSavedSources(editorState(), currentDemo());
    };
    hooks.sourceHeldBack = [] { showHeldBackSource(editorState(), currentDemo()); };
    setProjectCommandHooks(std::move(hooks));
    attachHistory(state, currentDemo());
    if (!ImGui::FindWindowSettings(ImHashStr(MainWindowTitle))) arrangeWindows(state);
    // What the start-up load noticed was printed while the demo played; now it can be read.
    const Demo& demo = currentDemo();
    if (!demo.problems.empty())
        setStatus(loadedStatus(shell().projectFileName + ".json", demo.problems), MessageSeverity::Warning,
                  MessageSource::Load);
}

void dispatchCtrlKey(EditorState& state, int32_t ctrlKey, int32_t ctrlShiftKey, Transport& transport) {
    if (ctrlShiftCommand(ctrlShiftKey) == CtrlCommand::Redo) {
        if (!ImGui::GetIO().WantTextInput) redoCommand(state, currentDemo());
    } else {
        applyCtrlShiftKey(state, ctrlShiftKey);
    }
    // A text field with the keyboard (the code editor among them) keeps Ctrl+Z / Ctrl+Y for its
    // own text.
    const bool textFocused = ImGui::GetIO().WantTextInput;
    switch (ctrlCommand(ctrlKey)) {
        case CtrlCommand::ToggleFullscreen: transport.toggleFullscreen(); break;
        case CtrlCommand::LoadJson: leaveProject(state, LeaveAction::LoadJson); break;
        case CtrlCommand::Quit: leaveProject(state, LeaveAction::Quit); break;
        case CtrlCommand::SaveJsonProject: saveJsonCommand(true); break;
        case CtrlCommand::Undo:
            if (!textFocused) undoCommand(state, currentDemo());
            break;
        case CtrlCommand::Redo:
            if (!textFocused) redoCommand(state, currentDemo());
            break;
        case CtrlCommand::None: break;
    }
}

// Whatever a widget does to the project while the mouse or the keys hold it (a slider dragged,
// a name typed into) is one entry of the history: the gesture follows the active widget.
void followItemGesture(EditorState& state, Demo& demo) {
    const bool held = ImGui::GetActiveID() != 0;
    if (held == state.itemGestureOpen) return;
    state.itemGestureOpen = held;
    if (held) endCameraGesture(state, demo);  // a widget's edit is an entry of its own
    if (held) state.history.beginGesture();
    else state.history.endGesture(demo);
}

constexpr const char* QuitQuestion = "Save changes before quitting?";
constexpr const char* LoadQuestion = "Save changes before loading?";

// The unsaved-changes question, at the root of the ID stack where its popup id is opened.
void drawLeaveQuestion(EditorState& state) {
    LeaveQuestion& question = state.leaveQuestion;
    if (question.pending == LeaveAction::None) return;
    const bool quitting = question.pending == LeaveAction::Quit;
    const char* title = quitting ? QuitQuestion : LoadQuestion;
    if (!question.opened) {
        ImGui::OpenPopup(title);
        question.opened = true;
    }
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("The project has unsaved changes.");
    std::optional<LeaveAnswer> answer;
    if (ImGui::Button("Save")) answer = LeaveAnswer::Save;
    ImGui::SameLine();
    if (ImGui::Button(quitting ? "Quit without saving" : "Load without saving")) answer = LeaveAnswer::DontSave;
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        answer = LeaveAnswer::Cancel;
    if (answer) {
        ImGui::CloseCurrentPopup();
        answerLeaveQuestion(state, *answer);
    }
    ImGui::EndPopup();
}

// Which kind of text field asked for the keyboard in the frame just drawn.
TextFocus drawnTextFocus() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.WantTextInputNextFrame != 1) return TextFocus::None;
    if (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId)
        return (g.InputTextState.Flags & ImGuiInputTextFlags_Multiline) ? TextFocus::Block : TextFocus::Line;
    return TextFocus::Block;  // the code editor asks for text input without an active widget
}

}  // namespace

void prepareKeyboardNavigation(bool paused) {
    ImGuiIO& io = ImGui::GetIO();
    if (paused) io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    else io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // The UI presses the focused button with Space, which is the play key here; Enter, which
    // nobody presses by accident while scrubbing, takes its place.
    auto down = [&io](ImGuiKey key) {
        const int index = io.KeyMap[key];
        return index >= 0 && index < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[index];
    };
    io.NavInputs[ImGuiNavInput_Activate] =
        !paused && (down(ImGuiKey_Enter) || down(ImGuiKey_KeyPadEnter)) ? 1.0f : 0.0f;
    // Alt is the free-placement modifier of a drag: pressed and released alone it would move the
    // keyboard focus to the focused window's title bar (its collapse arrow, which the next Enter
    // presses). The UI library arms that on the press and carries it out on the release; disarmed
    // before every frame, it never happens.
    ImGui::GetCurrentContext()->NavWindowingToggleLayer = false;
}

bool drawEditor(EditorRunState& editor, std::string& projectFileName, int32_t ctrlKey, int32_t ctrlShiftKey) {
    EditorState& state = editor.state;
    Transport& playback = transport();
    keepProjectBackedUp(editor.backups);

    firstDraw(state);
    // Learned bindings and recorded takes belong to the project the frame began with, before a
    // load below may replace it.
    if (LiveControl* live = liveControl()) recordLiveEdits(state, currentDemo(), *live);
    if (RocketSync* rocket = rocketSync()) recordRocketEdits(state, currentDemo(), *rocket);
    carryOutAnsweredLeave(state);
    followItemGesture(state, currentDemo());
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = state.seeThrough ? 0.0f : 0.96f;
    ImGui::Begin(MainWindowTitle);
    if (state.frameExportIndex >= 0) {
        runFrameExportStep(state, currentDemo(), playback);
        ImGui::End();
        shell().textFocus = TextFocus::None;
        return true;
    }
    drawTransportRow(projectFileName, currentDemo(), playback);
    drawToolWindows(state, currentDemo());
    placeMainWindow(state);
    drawTimeline(state, currentDemo(), playback);

    dispatchCtrlKey(state, ctrlKey, ctrlShiftKey, playback);
    // A load above may have replaced the project; everything below reads the current one.
    drawMainMenu(state, currentDemo(), playback, shell().appIconTexture);
    drawShaderToyImportPicker(state, currentDemo());
    ImGui::End();
    drawLeaveQuestion(state);
    followCameraGesture(state, currentDemo(), ImGui::GetTime());
    if (!state.itemGestureOpen) state.history.settle(currentDemo());
    if (state.windows.showUiDemo) ImGui::ShowDemoWindow(&state.windows.showUiDemo);
    shell().textFocus = drawnTextFocus();
    return state.windows.showViewport;
}

}  // namespace velloran
