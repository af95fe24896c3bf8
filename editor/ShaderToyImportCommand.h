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

// Reads and imports `path`. A file that cannot be read or is refused changes nothing; the
// outcome's message says why. Stand-ins for missing media are named in the message and on
// standard error, one line each.
ImportOutcome importShaderToyFile(EditorState& state, Demo& demo, const std::string& path);

// The picker behind the menu item; drawn at the editor's root every frame.
void drawShaderToyImportPicker(EditorState& state, Demo& demo);

}  // namespace velloran
