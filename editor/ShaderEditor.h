#pragma once
// The Shader Editor window: the project's shader programs, their two sources in code editors
// with search and error lines, rebuilding, loading and saving, the uniform definitions and the
// numbers panel of annotated constants.

namespace velloran {

class Demo;
struct EditorState;

void drawShaderEditor(EditorState& state, Demo& demo);

}  // namespace velloran
