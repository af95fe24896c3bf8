#pragma once
// File > "Import ShaderToy JSON…": a ShaderToy file from the project's resources folder, added to
// the open project as one undoable edit (project/ShaderToyImport.h says what it becomes).

#include <string>
#include <vector>

#include "editor/ResourceCommands.h"
#include "persistence/ShaderToyDocument.h"

namespace velloran {

class Demo;
struct EditorState;

inline constexpr const char* ShaderToyMenuLabel = "Import ShaderToy JSON\xE2\x80\xA6";
inline constexpr const char* ShaderToyPickerTitle = "Import ShaderToy JSON";

// The undo label of an import: "Import ShaderToy "<name>"", every shader's name, in order.
std::string shaderToyImportLabel(const std::vector<ShaderToyShader>& shaders);

inline constexpr const char* SoundtrackQuestionTitle = "Replace the soundtrack?";
inline constexpr const char* KeepSoundtrackLabel = "Keep the soundtrack";
inline constexpr const char* ReplaceSoundtrackLabel = "Replace the soundtrack";

// What the user said about a Sound pass imported into a project that has a soundtrack.
enum class SoundtrackAnswer { NotAsked, Keep, Replace };

// Reads and imports `path`. A file that cannot be read or is refused changes nothing; the
// outcome's message says why. Stand-ins for missing media are named in the message and on
// standard error, one line each. A Sound pass becomes the soundtrack of a project without one;
// into a project with one it is imported only with an answer (Keep: the pass joins as an
// audio sample), and without one nothing changes: the file waits in
// ResourcePickerState::soundtrackQuestionFile for the question.
ImportOutcome importShaderToyFile(EditorState& state, Demo& demo, const std::string& path,
                                  SoundtrackAnswer answer = SoundtrackAnswer::NotAsked);

// The picker behind the menu item and the soundtrack question; drawn at the editor's root every
// frame. The question's default (Enter) keeps the soundtrack; Escape or "Cancel" imports nothing.
void drawShaderToyImportPicker(EditorState& state, Demo& demo);

}  // namespace velloran
