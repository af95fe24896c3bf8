#pragma once
// The "Rocket" window: the sync tracker both ways. "Serve Rocket demos" makes Velloran the
// editor of demos that link the tracker's client library, with their tracks, their keys and
// the player's files; "Connect to a Rocket editor" makes Velloran the demo of a tracker's
// editor, its event variables bound to the editor's tracks. Commands: editor/RocketCommands.h.

namespace velloran {

struct EditorState;
class Demo;

void drawRocketWindow(EditorState& state, Demo& demo);

}  // namespace velloran
