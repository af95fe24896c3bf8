#pragma once
// The "Live Control" window: OSC in and out, MIDI ports, the bindings from controllers to
// effect uniforms and event variables with their last values, Learn, Hold and Record, and
// what arrived that could not be used. Its commands are in editor/LiveControlCommands.h.

namespace velloran {

struct EditorState;
class Demo;

void drawLiveControlWindow(EditorState& state, Demo& demo);

}  // namespace velloran
