#pragma once
// The editor UI drawn over the running demo.

#include <cstdint>
#include <string>

namespace velloran {

struct EditorRunState;

// Draws every open editor window for this frame. Returns true when the editor rendered the
// project itself (viewport window or frame export), so the frame loop must not render it again.
// At its end it reports which kind of text field holds the keyboard (ShellState::textFocus).
bool drawEditor(EditorRunState& editor, std::string& projectFileName, int32_t ctrlKey, int32_t ctrlShiftKey);

// Called before the UI's new frame. While `paused` (a held key belongs to a shortcut or to the
// focused text field) the UI's keyboard navigation sits the frame out: the key neither moves
// its focus nor presses the focused button. Otherwise Tab and the arrows move the focus and
// Enter presses the focused button; Space never does, as it plays and pauses. Alt alone never
// moves the focus.
void prepareKeyboardNavigation(bool paused);

}  // namespace velloran
