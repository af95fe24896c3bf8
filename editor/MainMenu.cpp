/*
 * Draws the main menu bar and turns clicks into commands. It keeps no state of its own: window
 * toggles flip flags in EditorState, playback goes through Transport, and loading, saving and
 * exporting go to the editor and session commands. A menu's body runs only while that menu is
 * open, so the key labels and the history texts are made just then. Right of the menus come the
 * marks for messages, unsaved changes, duplicate names and the status, each drawn only when it has
 * something to show.
 */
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
#include "editor/Shortcuts.h"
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

// The items that would give up the current project (both loads and Quit) go through leaveProject
// with the action to take; saving and exporting call their commands directly.
void drawFileMenu(EditorState& state, Demo& demo) {
    if (!ImGui::BeginMenu("File")) return;
    if (ImGui::MenuItem("Load BIN")) leaveProject(state, LeaveAction::LoadBinary);
    const std::string loadKey = ctrlCommandLabel(CtrlCommand::LoadJson);
    const std::string saveKey = ctrlCommandLabel(CtrlCommand::SaveJsonProject);
    const std::string quitKey = ctrlCommandLabel(CtrlCommand::Quit);
    if (ImGui::MenuItem("Load JSON", loadKey.c_str())) leaveProject(state, LeaveAction::LoadJson);
    if (ImGui::MenuItem("Save BIN")) saveBinaryCommand();
    // The argument picks the kind of JSON: false for the complete file, true for the project
    // alone, which is the one that carries the save shortcut.
    if (ImGui::MenuItem("Save JSON (complete)")) saveJsonCommand(false);
    if (ImGui::MenuItem("Save JSON (project)", saveKey.c_str())) saveJsonCommand(true);
    ImGui::Separator();
    if (ImGui::MenuItem("Import resources/music.mp3")) importMusicCommand();
    ImGui::Separator();
    if (ImGui::MenuItem("Export Executable")) exportExecutableCommand();
    if (ImGui::MenuItem("Export Videoframes")) {
        // No export command is called here: the frame index goes back to 0 and playback is set
        // going.
        state.frameExportIndex = 0;
        demo.tempo.paused = false;
    }
    // Start and Stop share one place in the menu, and whether an export is running decides which
    // of them is drawn.
    if (!audioExportRunning()) {
        // The && makes startAudioExport run only on a click, and the error status appear only when
        // that start fails.
        if (ImGui::MenuItem("Start Audio Export") && !startAudioExport())
            setStatus("Cannot write " + audioExportPath(), MessageSeverity::Error, MessageSource::Audio);
    } else if (ImGui::MenuItem("Stop Audio Export")) {
        // The export is stopped first, so the status below speaks of a finished file.
        stopAudioExport();
        setStatus("Audio written to " + audioExportPath(), MessageSeverity::Info, MessageSource::Audio);
    }
    if (ImGui::MenuItem("Quit", quitKey.c_str())) leaveProject(state, LeaveAction::Quit);
    // Kept below the long-standing items so none of them moves.
    ImGui::Separator();
    // Only asks for the picker to open under this title; nothing is imported at this point.
    if (ImGui::MenuItem(ShaderToyMenuLabel)) requestResourcePicker(state.picker, ShaderToyPickerTitle);
    if (ImGui::MenuItem("Export Executable (Windows)")) exportWindowsExecutableCommand();
    // IsItemHovered speaks of the item drawn last, so this has to follow the Windows export
    // directly. The item stays clickable without a player, and the tooltip says what is missing.
    if (ImGui::IsItemHovered() && !windowsPlayerAvailable())
        ImGui::SetTooltip("No Windows player beside this program: %s", WindowsPlayerHint);
    ImGui::EndMenu();
}

// "Undo <what>" / "Redo <what>", greyed out when there is nothing to take back or bring back.
void drawEditMenu(EditorState& state, Demo& demo) {
    if (!ImGui::BeginMenu("Edit")) return;
    const EditHistory& history = state.history;
    // An edit named "Set the OSC port" reads "Undo Set the OSC port". The history is asked for a
    // label only when it has an entry to undo.
    const std::string undo = history.canUndo() ? "Undo " + history.undoLabel() : std::string("Undo");
    const std::string redo = history.canRedo() ? "Redo " + history.redoLabel() : std::string("Redo");
    const std::string undoKey = ctrlCommandLabel(CtrlCommand::Undo), redoKey = ctrlCommandLabel(CtrlCommand::Redo);
    if (ImGui::MenuItem(undo.c_str(), undoKey.c_str(), false, history.canUndo())) undoCommand(state, demo);
    if (ImGui::MenuItem(redo.c_str(), redoKey.c_str(), false, history.canRedo())) redoCommand(state, demo);
    ImGui::EndMenu();
}

void drawViewMenu(EditorState& state, Transport& transport) {
    if (!ImGui::BeginMenu("View")) return;
    const std::string fullscreen = ctrlCommandLabel(CtrlCommand::ToggleFullscreen);
    // The check mark comes from the shell's state, not from a flag kept here, so it also follows a
    // switch made by the key.
    if (ImGui::MenuItem("Window Fullscreen", fullscreen.c_str(), shell().isFullscreen)) transport.toggleFullscreen();
    if (ImGui::MenuItem("VSync", nullptr, state.vsync)) state.vsync = !state.vsync;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("While the editor shows: one frame per display refresh (the player always has it)");
    ImGui::Separator();
    // Starts with the section that comes first, because a separator has just been drawn and a
    // second one would follow it at once.
    ViewMenuSection section = ViewMenuSection::Windows;
    for (ToolWindow id : viewMenuOrder()) {
        const ToolWindowInfo& window = toolWindow(id);
        // A separator goes wherever the section changes, so viewMenuOrder() has to keep the
        // windows of a section together, or that section is split into several groups.
        if (window.menuSection != section) ImGui::Separator();
        section = window.menuSection;
        // `flag` is a pointer to a member of state.windows, so one loop can toggle the flag of
        // whichever window the table describes.
        bool& open = state.windows.*window.flag;
        if (ImGui::MenuItem(window.title, window.shortcutText, open)) open = !open;
    }
    if (state.uiDemoOffered && ImGui::MenuItem("ImGui Demo Window", nullptr, state.windows.showUiDemo))
        state.windows.showUiDemo = !state.windows.showUiDemo;
    if (ImGui::MenuItem("Arrange windows", shortcutLabel(ArrangeKey, true).c_str())) arrangeWindows(state);
    if (ImGui::MenuItem("See-Through Timeline", shortcutLabel(SeeThroughKey, true).c_str(), state.seeThrough))
        toggleSeeThrough(state);
    ImGui::EndMenu();
}

void drawTimelineMenu(Demo& demo, Transport& transport) {
    if (!ImGui::BeginMenu("Timeline")) return;
    // Each item does what its key does, and shows the key the shell dispatches on.
    auto item = [](const char* label, TransportKey key) { return ImGui::MenuItem(label, transportLabel(key).c_str()); };
    // The step sizes come from the shortcut table, while the 2 and 16 in the labels below are
    // fixed text: a change in the table needs the labels changed with it.
    auto beats = [](TransportKey key) { return transportShortcut(key).beats; };
    if (item(demo.tempo.paused ? "Play" : "Pause", TransportKey::TogglePlay)) transport.togglePlay();
    ImGui::Separator();
    if (item("Cue", TransportKey::Cue)) transport.seekToBeat(shell().cueBeat);
    if (item("Scrub Left (<<2)", TransportKey::ScrubBack)) transport.stepBack(beats(TransportKey::ScrubBack));
    if (item("Scrub Right (>>2)", TransportKey::ScrubForward)) transport.stepForward(beats(TransportKey::ScrubForward));
    // Steps by the table's number of beats like the scrub items do; it doesn't look for a stored
    // cue position.
    if (item("Previous Cuepoint (<<16)", TransportKey::PreviousCuepoint))
        transport.stepBack(beats(TransportKey::PreviousCuepoint));
    if (item("Next Cuepoint (>>16)", TransportKey::NextCuepoint))
        transport.stepForward(beats(TransportKey::NextCuepoint));
    ImGui::EndMenu();
}

// How many objects the project holds: an object added or removed around the project's edits
// still shows in the duplicate names.
std::size_t projectObjectCount(const Demo& demo) {
    // Used as the cache's second key for duplicate names. A new kind of object that can have
    // duplicate names belongs in this sum too.
    return demo.events.size() + demo.effects.size() + demo.shaders.size() + demo.textures.size() +
           demo.audioSamples.size() + demo.eventGroups.size() + demo.fonts.size() + demo.fontTextures.size() +
           demo.datas.size() + demo.models.size() + demo.scenes.size();
}

// A project file may hold two objects of one kind with one name (the editor refuses to make
// such names); references in the next save cannot tell them apart. The marker stays while any
// are left, and lists them.
void drawDuplicateNames(EditorState& state, Demo& demo) {
    // The search for duplicates sits in the lambda, so the cache can skip it on frames where
    // neither the project nor the count has changed.
    const std::vector<std::string>& duplicates =
        state.duplicateNames.get(demo, projectObjectCount(demo), [&] { return duplicateNames(demo); });
    if (duplicates.empty()) return;
    // The ID is only the part from "###", so an open list stays open when the number in the label
    // changes.
    const std::string label = "! duplicate names (" + std::to_string(duplicates.size()) + ")###duplicates";
    if (!ImGui::BeginMenu(label.c_str())) return;
    for (const std::string& line : duplicates) ImGui::TextUnformatted(line.c_str());
    ImGui::EndMenu();
}

}  // namespace

void drawMainMenu(EditorState& state, Demo& demo, Transport& transport, unsigned appIcon) {
    if (!ImGui::BeginMainMenuBar()) return;
    if (appIcon != 0) {
        // The texture name is first widened to the size of a pointer, since ImTextureID may be a
        // pointer type.
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(appIcon)), ImVec2(32, 16));
    }
    // A menu that is not enabled serves as plain text in the bar: it cannot be opened, and the
    // EndMenu is there only to keep the pair complete.
    if (ImGui::BeginMenu(ProductTitle, false)) ImGui::EndMenu();
    drawFileMenu(state, demo);
    // A load from the File menu may have replaced the project.
    drawEditMenu(state, currentDemo());
    drawViewMenu(state, transport);
    drawTimelineMenu(currentDemo(), transport);
    if (drawMessagesMark()) showMessagesWindow(state.windows.showMessages);
    if (hasUnsavedChanges(state, currentDemo()) && ImGui::BeginMenu(UnsavedMarker, false)) ImGui::EndMenu();
    drawDuplicateNames(state, currentDemo());
    // Held in a local string so that the pointer from c_str() stays valid during the call.
    const std::string status = currentStatus();
    if (!status.empty() && ImGui::BeginMenu(status.c_str(), false)) ImGui::EndMenu();
    ImGui::EndMainMenuBar();
}

}  // namespace velloran
