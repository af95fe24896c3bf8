#pragma once
// The Event Group Manager window: the project's groups, their members, renaming, deleting, and
// placing a group on the timeline as a group event.

#include <string>

namespace velloran {

class Demo;
class EventGroup;
struct EditorState;

// The window's view state. With no group selected, the window selects the project's first one.
struct EventGroupManagerView {
    EventGroup* selected = nullptr;    // checked against the project before every use
    std::string newGroupEventName;     // "Event name" of the "Add as Event" dialog
    bool addAsEventRequested = false;  // open the dialog at the window's root next
};

void drawEventGroupManager(EditorState& state, Demo& demo);

}  // namespace velloran
