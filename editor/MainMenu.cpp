#include "editor/MainMenu.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioExport.h"
#include "audio/AudioState.h"
#include "audio/Music.h"
#include "editor/EditorCommands.h"
#include "editor/EditorState.h"
#include "editor/HistoryCommands.h"
#include "editor/MessagesWindow.h"
#include "editor/ResourcePicker.h"
#include "editor/ShaderToyImportCommand.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "session/CurrentProject.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"
#include "session/Transport.h"

namespace velloran {

namespace {

constexpr const char* ProductTitle = "Velloran :: 0.10";
constexpr const char* UnsavedMarker = "* unsaved changes";

void drawFileMenu(EditorState& state, Demo& demo) {
    if (!ImGui::BeginMenu("File")) return;
    if (ImGui::MenuItem("Load BIN")) leaveProject(state, LeaveAction::LoadBinary);
    if (ImGui::MenuItem("Load JSON", "Ctrl+L")) leaveProject(state, LeaveAction::LoadJson);
    if (ImGui::MenuItem("Save BIN")) saveBinaryCommand();
    if (ImGui::MenuItem("Save JSON (complete)")) saveJsonCommand(false);
    if (ImGui::MenuItem("Save JSON (project)", "Ctrl+S")) saveJsonCommand(true);
    ImGui::Separator();
    if (ImGui::MenuItem("Import resources/music.mp3")) importMusicCommand();
    ImGui::Separator();
    if (ImGui::MenuItem("Export Executable")) exportExecutableCommand();
    if (ImGui::MenuItem("Export Videoframes")) {
        state.frameExportIndex = 0;
        demo.tempo.paused = false;
    }
    if (!audioExportRunning()) {
        if (ImGui::MenuItem("Start Audio Export") && !startAudioExport())
            setStatus("Cannot write " + audioExportPath(), MessageSeverity::Error, MessageSource::Audio);
    } else if (ImGui::MenuItem("Stop Audio Export")) {
        stopAudioExport();
        setStatus("Audio written to " + audioExportPath(), MessageSeverity::Info, MessageSource::Audio);
    }
    if (ImGui::MenuItem("Quit", "Ctrl+Q")) leaveProject(state, LeaveAction::Quit);
    // Kept below the long-standing items so none of them moves.
    ImGui::Separator();
    if (ImGui::MenuItem(ShaderToyMenuLabel)) requestResourcePicker(state.managers, ShaderToyPickerTitle);
    if (ImGui::MenuItem("Export Executable (Windows)")) exportWindowsExecutableCommand();
    if (ImGui::IsItemHovered() && !windowsPlayerAvailable())
        ImGui::SetTooltip("No Windows player beside this program: %s", WindowsPlayerHint);
    ImGui::EndMenu();
}

// "Undo <what>" / "Redo <what>", greyed out when there is nothing to take back or bring back.
void drawEditMenu(EditorState& state, Demo& demo) {
    if (!ImGui::BeginMenu("Edit")) return;
    const EditHistory& history = state.history;
    const std::string undo = history.canUndo() ? "Undo " + history.undoLabel() : std::string("Undo");
    const std::string redo = history.canRedo() ? "Redo " + history.redoLabel() : std::string("Redo");
    if (ImGui::MenuItem(undo.c_str(), "Ctrl+Z", false, history.canUndo())) undoCommand(state, demo);
    if (ImGui::MenuItem(redo.c_str(), "Ctrl+Y", false, history.canRedo())) redoCommand(state, demo);
    ImGui::EndMenu();
}

void drawViewMenu(EditorState& state, Transport& transport) {
    if (!ImGui::BeginMenu("View")) return;
    if (ImGui::MenuItem("Window Fullscreen", "Ctrl+Return", shell().isFullscreen)) transport.toggleFullscreen();
    if (ImGui::MenuItem("VSync", nullptr, state.vsync)) state.vsync = !state.vsync;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("While the editor shows: one frame per display refresh (the player always has it)");
    ImGui::Separator();
    for (ToolWindow id : viewMenuOrder()) {
        const ToolWindowInfo& window = toolWindow(id);
        bool& open = state.windows.*window.flag;
        if (ImGui::MenuItem(window.title, window.shortcutText, open)) open = !open;
    }
    ImGui::Separator();
    if (ImGui::MenuItem("BPM Tap", nullptr, state.windows.showBpmTap)) state.windows.showBpmTap = !state.windows.showBpmTap;
    if (state.uiDemoOffered && ImGui::MenuItem("ImGui Demo Window", nullptr, state.windows.showUiDemo))
        state.windows.showUiDemo = !state.windows.showUiDemo;
    if (ImGui::MenuItem("Arrange windows", "Ctrl+Shift+Y")) arrangeWindows(state);
    if (ImGui::MenuItem("See-Through Timeline", "Ctrl+Shift+H", state.seeThrough)) toggleSeeThrough(state);
    ImGui::EndMenu();
}

void drawTimelineMenu(Demo& demo, Transport& transport) {
    if (!ImGui::BeginMenu("Timeline")) return;
    if (ImGui::MenuItem(demo.tempo.paused ? "Play" : "Pause", "Ctrl+Space")) transport.togglePlay();
    ImGui::Separator();
    if (ImGui::MenuItem("Cue", "Ctrl+Home")) transport.seekToBeat(shell().cueBeat);
    if (ImGui::MenuItem("Scrub Left (<<2)", "Ctrl+LeftArrow")) transport.stepBack(2.0f);
    if (ImGui::MenuItem("Scrub Right (>>2)", "Ctrl+RightArrow")) transport.stepForward(2.0f);
    if (ImGui::MenuItem("Previous Cuepoint (<<16)", "Ctrl+PgDn")) transport.stepBack(16.0f);
    if (ImGui::MenuItem("Next Cuepoint (>>16)", "Ctrl+PgUp")) transport.stepForward(16.0f);
    ImGui::EndMenu();
}

// How many objects the project holds: an object added or removed around the project's edits
// still shows in the duplicate names.
std::size_t projectObjectCount(const Demo& demo) {
    return demo.events.size() + demo.effects.size() + demo.shaders.size() + demo.textures.size() +
           demo.audioSamples.size() + demo.eventGroups.size() + demo.fonts.size() + demo.fontTextures.size() +
           demo.datas.size() + demo.models.size() + demo.scenes.size();
}

// A project file may hold two objects of one kind with one name (the editor refuses to make
// such names); references in the next save cannot tell them apart. The marker stays while any
// are left, and lists them.
void drawDuplicateNames(EditorState& state, Demo& demo) {
    const std::vector<std::string>& duplicates =
        state.duplicateNames.get(demo, projectObjectCount(demo), [&] { return duplicateNames(demo); });
    if (duplicates.empty()) return;
    const std::string label = "! duplicate names (" + std::to_string(duplicates.size()) + ")###duplicates";
    if (!ImGui::BeginMenu(label.c_str())) return;
    for (const std::string& line : duplicates) ImGui::TextUnformatted(line.c_str());
    ImGui::EndMenu();
}

}  // namespace

void drawMainMenu(EditorState& state, Demo& demo, Transport& transport, unsigned appIcon) {
    if (!ImGui::BeginMainMenuBar()) return;
    if (appIcon != 0) {
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(appIcon)), ImVec2(32, 16));
    }
    if (ImGui::BeginMenu(ProductTitle, false)) ImGui::EndMenu();
    drawFileMenu(state, demo);
    // A load from the File menu may have replaced the project.
    drawEditMenu(state, currentDemo());
    drawViewMenu(state, transport);
    drawTimelineMenu(currentDemo(), transport);
    if (drawMessagesMark()) showMessagesWindow(state.windows.showMessages);
    if (hasUnsavedChanges(state, currentDemo()) && ImGui::BeginMenu(UnsavedMarker, false)) ImGui::EndMenu();
    drawDuplicateNames(state, currentDemo());
    const std::string status = currentStatus();
    if (!status.empty() && ImGui::BeginMenu(status.c_str(), false)) ImGui::EndMenu();
    ImGui::EndMainMenuBar();
}

}  // namespace velloran
