/*
 * Carries out the group manager's commands on a project: finds a group's place in the list,
 * removes the selected group through the project edits, and wraps a group in a new event.
 */
#include "editor/GroupCommands.h"

#include <memory>

#include "editor/EditorState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

int groupIndex(const Demo& demo, const EventGroup* group) { return indexOfObject(demo.eventGroups, group); }

void deleteSelectedGroup(Demo& demo, EventGroup*& selected) {
    const int index = groupIndex(demo, selected);
    // The index is negative for no selection as well as for a group outside the project; cast to
    // size_t it would become a huge position.
    if (index < 0) return;
    removeObject(demo, ObjectKind::EventGroup, static_cast<std::size_t>(index));
    selected = nullptr;
}

Event* addGroupAsEvent(Demo& demo, EventGroup& group, std::string name) {
    auto event = std::make_unique<Event>(freeName(demo, ObjectKind::Event, name), &group, 0.0f, 64.0f);
    group.assignSpan(*event);
    return addObject(demo, std::move(event));
}

}  // namespace velloran
