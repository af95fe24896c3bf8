#pragma once
// The Effect Manager window: the project's effects with a filter, and the inspector that wires
// the selected effect to its program, textures, font textures, input effects and scene.

namespace velloran {

class Demo;
struct EditorState;

void drawEffectManager(EditorState& state, Demo& demo);

}  // namespace velloran
