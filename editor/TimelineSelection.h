#pragma once
// The timeline's selection of events, free of the UI library: a click, a Ctrl+click, the
// rectangle dragged over empty rows, and deleting what is selected. The selection holds events
// of the current project; the project edits' notice drops an event that leaves it.

#include <vector>

#include "editor/TimelineLayout.h"

namespace velloran {

class Demo;
class Event;

using EventSelection = std::vector<Event*>;

bool isSelected(const EventSelection& selection, const Event* event);
// A click on an event's bar or handle. Plain: the event alone, unless it is already selected,
// which keeps the selection so the bar drag that may follow carries all of it. With Ctrl: the
// event joins the selection, or leaves it when it was in it.
void clickSelect(EventSelection& selection, Event* event, bool toggle);

// A rectangle on screen, corners in any order.
struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Whether the rectangle touches a row's bar or its end handles: the row whose top is `rowTop`
// shows `span` from x(start) - 6 to x(end) + 6 and from the top down 12 pixels.
bool rectangleTouchesRow(const ScreenRect& rect, const TimelineGeometry& geometry, BeatSpan span, float rowTop);
// The events whose rows the rectangle touches. Rows are the project's visible events in order,
// the first one's top at `rowsTop`, one every `lineHeight`.
EventSelection eventsInRectangle(const Demo& demo, const ScreenRect& rect, const TimelineGeometry& geometry,
                                 float rowsTop, float lineHeight);
// A rectangle drag: plain, the touched events replace the selection; with Ctrl they join it.
void rectangleSelect(EventSelection& selection, const EventSelection& touched, bool add);

// Delete: every selected event leaves the project through the project edits, which clear the
// references to it (groups, loop event, camera control) as the Event Manager's "Delete" does.
// Last in the list first, so the indexes the removals record stay right. Empties the selection;
// returns how many events went.
int deleteSelectedEvents(Demo& demo, EventSelection& selection);

}  // namespace velloran
