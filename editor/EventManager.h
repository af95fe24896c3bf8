#pragma once
// The "Event Manager" window: the event list on the left; on the right the selected event's
// properties and its variables, edited as constants, curves (dragged on their plots), keyframes
// at the current beat, or tables of beats with values or texts (with CSV export and import).

#include <string>

namespace velloran {

class Demo;
class Event;
class UniformDef;
struct ControlPointList;
struct EditorState;

// The window's content; the shell begins and ends the window.
void drawEventManager(EditorState& state, Demo& demo);

// The selected event's variables; `selectionChanged` when another event was selected this frame.
void drawVariablesPanel(EditorState& state, Demo& demo, Event& event, bool selectionChanged);

// The tables of a selected variable `name` of `event`, `width` wide. Return whether the list
// changed.
bool drawValueTable(ControlPointList& list, const UniformDef& uniform, Event& event, float width,
                    const std::string& name);
bool drawTextTable(EditorState& state, ControlPointList& list, Event& event, float width, const std::string& name);

}  // namespace velloran
