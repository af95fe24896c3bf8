#pragma once
// What the Shader Editor's buttons, panes and panels do to the project and to the window's
// view state. No UI calls: the window draws and calls these. Building programs needs the GL
// context current, as every ShaderProgram does.
//
// Commands that act on the selected program do nothing when none is selected. Texts that do
// not fit the panes (SourceBufferCapacity) or the name dialogs (FileNameCapacity) are refused
// with a status message, never cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/ShaderEditorState.h"
#include "render/UniformDef.h"

namespace velloran {

class Demo;
class ShaderProgram;
struct EditorState;
struct SyntaxLanguage;

// The panes' language: C++ with the GLSL types and qualifiers as keywords.
SyntaxLanguage glslLanguage();

// The program being edited, or null.
ShaderProgram* selectedProgram(EditorState& state, Demo& demo);

// Once per frame before drawing: the first draw, a request from another window, another
// project, a selection out of range, a program not shown yet. Afterwards a program is
// selected exactly when the project has one, and the panes show it.
void settleSelection(EditorState& state, Demo& demo);

// Copies the program's texts into the buffers and the panes, clears the matches, rescans the
// constants when the numbers panel is open, and starts watching its files.
void showProgram(EditorState& state, Demo& demo, int index);
void selectProgram(EditorState& state, Demo& demo, int index);

// "OK" of the name dialogs. False (and a status message) for a name that is empty or too long.
bool renameSourceFile(EditorState& state, Demo& demo, ShaderStage stage, std::string_view name);
// Fills the dialog's buffer from the program; false (and a status message) when the name is
// longer than the buffer, so the dialog does not open on a cut name.
bool fillNameBuffer(EditorState& state, Demo& demo, ShaderStage stage);

ShaderProgram* newProgram(EditorState& state, Demo& demo);
// Removes the selected program through the project edits (effects drawing it lose it); the
// selection moves to the program now at that place, or the last one, or none.
void deleteSelectedProgram(EditorState& state, Demo& demo);
// A copy named "<fragment file>.copy" with the same vertex file, texts and uniform definitions.
ShaderProgram* duplicateSelectedProgram(EditorState& state, Demo& demo);

// Rebuilds the program and records what the build said; with keepLastGoodProgram a failing
// text leaves the last program that linked in place. The programs that include it as their
// shared source rebuild with it; a shared source itself is not built, and its compile log and
// messages are what their builds said of its lines.
void rebuildProgram(EditorState& state, const Demo& demo, ShaderProgram& program);
void compileSelected(EditorState& state, Demo& demo);  // "Compile"

// "Load": both files are read; when either cannot be read or is too long, nothing changes.
void loadSelected(EditorState& state, Demo& demo);
void saveSelected(EditorState& state, Demo& demo);
void addShaderToyHeaderToSelected(EditorState& state, Demo& demo);
// "Render soundtrack", offered for a program naming mainSound (a ShaderToy Sound pass): its
// sound for the project's length becomes the soundtrack and plays from the current beat, one
// undo entry that gives the previous soundtrack back. A sound that does not build changes
// nothing and says why in the status.
void renderSoundtrackOfSelected(EditorState& state, Demo& demo);
// "Constants": closes the numbers panel, or scans the fragment text to open it.
void toggleConstants(ShaderEditorState& editor);

// A pane's text changed: it becomes the program's source (refused when too long: the pane
// goes back to the buffer), the constants follow, and with auto-recompile the program rebuilds.
void applyPaneEdit(EditorState& state, Demo& demo, ShaderStage stage, std::string text);

// Numbers panel rows: runs of annotated constants on one line, as indexes into `constants`.
struct NumberRow {
    std::vector<std::size_t> constants;
    bool hasColour() const { return constants.size() >= 3; }
};
std::vector<NumberRow> numberRows(const std::vector<SourceConstant>& constants);

// A slider or a colour editor of the numbers panel moved.
void setConstant(EditorState& state, Demo& demo, std::size_t index, float value);
void setColourRow(EditorState& state, Demo& demo, const NumberRow& row, const float rgb[3]);

// Uniforms dialog.
void addUntitledUniform(Demo& demo, ShaderProgram& program);
void addCameraUniforms(Demo& demo, ShaderProgram& program, CameraDefinitionSet set);
void renameUniform(Demo& demo, ShaderProgram& program, std::size_t index, std::string name);
void deleteUniform(Demo& demo, ShaderProgram& program, std::size_t index);
bool uniformFound(const UniformDef& def);

// Moves the pane of the message's stage to its line.
void goToMessage(EditorState& state, ShaderStage stage, const ShaderMessage& message);

// About once a second, for every program: a source file that another program changed is taken
// into the program (and its pane) and the program rebuilt, unless the program holds unsaved
// edits of it: then the file is marked (render/SourceFileGuard.h), its save is held back and
// the Shader Editor offers "Reload from disk" and "Keep mine" until the user chooses. The
// program's own writes are never taken for changes.
void checkExternalChanges(EditorState& state, Demo& demo, uint32_t nowMs);
inline constexpr uint32_t FileCheckIntervalMs = 1000;

// A marked source file: another program changed it while the project held unsaved edits of it.
struct SourceConflict {
    ShaderProgram* program;
    ShaderStage stage;
    std::string path;
};
std::vector<SourceConflict> sourceConflicts(const Demo& demo);
// "Reload from disk": the program takes the file's text (its edits of that file are dropped),
// the panes follow and the program rebuilds.
void reloadFromDisk(EditorState& state, Demo& demo, ShaderProgram& program, ShaderStage stage);
// "Keep mine": the program keeps its text and the next save writes it over the change on disk.
void keepMine(ShaderProgram& program, ShaderStage stage);
// After a save held files back: the Shader Editor opens on the first program concerned.
void showHeldBackSource(EditorState& state, const Demo& demo);

// The text of the "Errors" area's note when a failing edit left the last program in place.
inline constexpr const char* KeptLastGoodNote =
    "Keeping the last good program: the picture shows it until the edited text builds.";

}  // namespace velloran
