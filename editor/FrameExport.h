#pragma once
// Video-frame export: while it runs, each UI frame renders the project at the next 1/60 s of
// music time and writes it as "render/NNNNN.png", instead of drawing the editor.

#include <string>

namespace velloran {

class Demo;
class Transport;
struct EditorState;

// One exported frame, drawn inside the main window.
void runFrameExportStep(EditorState& state, Demo& demo, Transport& transport);

// The file of frame `index`: "render/00042.png" with the platform's separator.
std::string exportFramePath(int index);

}  // namespace velloran
