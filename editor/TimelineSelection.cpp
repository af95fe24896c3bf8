/*
 * Maintains the list of selected events for clicks, rectangles and deletion. A rectangle works in
 * two steps: eventsInRectangle walks the rows and collects what is touched, then rectangleSelect
 * replaces or extends the selection with it. Additions look for the event first, so none enters
 * the list twice.
 */
#include "editor/TimelineSelection.h"

#include <algorithm>

#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

constexpr float HandleRadius = 6.0f;

}  // namespace

bool isSelected(const EventSelection& selection, const Event* event) {
    return std::find(selection.begin(), selection.end(), event) != selection.end();
}

void clickSelect(EventSelection& selection, Event* event, bool toggle) {
    if (!event) return;
    const auto found = std::find(selection.begin(), selection.end(), event);
    if (toggle) {
        if (found != selection.end()) selection.erase(found);
        else selection.push_back(event);
        return;
    }
    if (found == selection.end()) selection.assign(1, event);
}

bool rectangleTouchesRow(const ScreenRect& rect, const TimelineGeometry& geometry, BeatSpan span, float rowTop) {
    const float left = std::min(rect.x0, rect.x1), right = std::max(rect.x0, rect.x1);
    const float top = std::min(rect.y0, rect.y1), bottom = std::max(rect.y0, rect.y1);
    // The ends are ordered first because a span may be reversed. A bar from x 100 to 300 is hit
    // from 94 to 306, and merely touching an edge counts.
    const float a = geometry.xOfBeat(std::min(span.start, span.end)) - HandleRadius;
    const float b = geometry.xOfBeat(std::max(span.start, span.end)) + HandleRadius;
    return right >= a && left <= b && bottom >= rowTop && top <= rowTop + 2 * HandleRadius;
}

EventSelection eventsInRectangle(const Demo& demo, const ScreenRect& rect, const TimelineGeometry& geometry,
                                 float rowsTop, float lineHeight) {
    EventSelection touched;
    int row = 0;
    for (const auto& event : demo.events) {
        if (!event->visible) continue;
        // The row number advances for visible events alone, so hidden ones leave no gap.
        const float top = rowsTop + static_cast<float>(row++) * lineHeight;
        if (rectangleTouchesRow(rect, geometry, {event->startBeat, event->endBeat}, top))
            touched.push_back(event.get());
    }
    return touched;
}

// `touched` must not be the selection itself, since a plain drag clears that before reading
// `touched`.
void rectangleSelect(EventSelection& selection, const EventSelection& touched, bool add) {
    if (!add) selection.clear();
    for (Event* event : touched)
        if (!isSelected(selection, event)) selection.push_back(event);
}

int deleteSelectedEvents(Demo& demo, EventSelection& selection) {
    std::vector<int> indexes;
    for (const Event* event : selection)
        if (const int index = indexOfObject(demo.events, event); index >= 0) indexes.push_back(index);
    // From here the indexes stand in for the pointers, which must not be used once their events
    // are removed.
    selection.clear();
    std::sort(indexes.begin(), indexes.end());
    // std::unique drops only neighbouring repeats, so it depends on the sort above; a repeated
    // index would otherwise remove a second, unselected event.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        removeObject(demo, ObjectKind::Event, static_cast<std::size_t>(*it));
    return static_cast<int>(indexes.size());
}

}  // namespace velloran
