#pragma once
// What the Event Group Manager's buttons do to the project, through the project edits.

#include <string>

namespace velloran {

class Demo;
class Event;
class EventGroup;

// "Delete": the selected group leaves the project (its member events stay); the selection
// goes back to the first group. Does nothing without a selection.
void deleteSelectedGroup(Demo& demo, EventGroup*& selected);

// "Add as Event": a group event named `name` drawing `group`, spanning its members' length from
// beat 0 (0 to 64 for a group without members), appended to the project's events.
Event* addGroupAsEvent(Demo& demo, EventGroup& group, std::string name);

// The group's list index, or -1 when it is not in the project.
int groupIndex(const Demo& demo, const EventGroup* group);

}  // namespace velloran
