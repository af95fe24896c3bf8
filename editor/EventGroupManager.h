#pragma once
// The Event Group Manager window: the project's groups, their members, renaming, deleting, and
// placing a group on the timeline as a group event.

namespace velloran {

class Demo;
struct EditorState;

void drawEventGroupManager(EditorState& state, Demo& demo);

}  // namespace velloran
