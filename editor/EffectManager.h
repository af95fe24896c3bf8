#pragma once
// The Effect Manager window: the project's effects with a filter, and the inspector that wires
// the selected effect to its program, textures, font textures, input effects and scene, and
// sets what its channels read and how it draws (float target, opaque).

namespace velloran {

class Demo;
struct EditorState;

void drawEffectManager(EditorState& state, Demo& demo);

}  // namespace velloran
