#pragma once
// The Shader Editor window's view state: the two source panes, the search, the numbers panel,
// the pending dialogs, what the last build reported and when the files on disk were last looked at.
// The project is the model.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "code_editor/CodeEditor.h"
#include "code_editor/TextSearch.h"
#include "render/ShaderErrors.h"
#include "render/SourceConstants.h"

namespace velloran {

class Demo;
class ShaderProgram;

// Longest source a pane takes and longest file name the name dialogs take, in bytes.
inline constexpr std::size_t SourceBufferCapacity = 400000;
inline constexpr std::size_t FileNameCapacity = 255;

enum class ShaderStage { Vertex, Fragment };

// What the last build the window started said, split per stage and per line.
struct ShaderBuildReport {
    std::vector<ShaderMessage> vertex;
    std::vector<ShaderMessage> fragment;
    bool keptLastGood = false;  // the edited text failed and the last program that linked still draws
};

struct ShaderEditorState {
    bool started = false;  // the first draw happened (language set up)
    // Each program's vertex and fragment text as last saved or loaded: typing changes the project
    // only while a text differs from it (the code editor's undo may take it back).
    std::map<const void*, std::array<std::string, 2>> savedSources;
    bool autoRecompile = true;         // rebuild after every edit
    bool keepLastGoodProgram = false;  // opt-in: a failing edit leaves the last working program drawing

    std::string fragmentBuffer;  // the panes' texts, as last copied to or from the program
    std::string vertexBuffer;
    CodeEditor fragmentEditor;
    CodeEditor vertexEditor;

    std::array<char, FileNameCapacity + 1> fragmentNameBuffer{};
    std::array<char, FileNameCapacity + 1> vertexNameBuffer{};
    bool fragmentNameRequested = false;  // open the name dialogs at the window's root next
    bool vertexNameRequested = false;
    bool uniformsRequested = false;
    bool uniformDialogOpen = false;  // the "Uniforms" dialog was drawn this frame

    SearchState search;  // shared by both panes
    bool focusSearch = false;

    std::vector<SourceConstant> constants;  // the numbers panel; empty = hidden
    bool constantsDirty = false;
    int numbersPanelHeight = 100;
    bool bigCodeFont = false;

    // Which program the panes show, to notice a new selection or another project; compared
    // only, never followed.
    const Demo* shownDemo = nullptr;
    const ShaderProgram* shownProgram = nullptr;
    std::optional<ShaderStage> requestedTab;  // bring this tab to the front next frame

    int selectedProgramIndex = -1;   // the program being edited, a list index into the project's
    int requestedProgramIndex = -1;  // the one to switch to on the next frame (see selectObject)

    ShaderBuildReport report;
    uint32_t lastFileCheckMs = 0;  // when the source files on disk were last looked at
};

}  // namespace velloran
