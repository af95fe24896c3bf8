#pragma once
// The Viewport window: the project rendered at the current beat into an image as wide as the
// window, with the start-up aspect, and the free-flight camera while the window is hovered.

namespace velloran {

class Demo;
struct EditorState;

void drawViewportWindow(EditorState& state, Demo& demo);

}  // namespace velloran
