#pragma once
// The timeline at the foot of the editor's main window: a beat ruler with a scrollbar, one row
// per visible event, a bar on a beat scale with a handle at each end, the grid, the current
// beat, a progress bar, and the soundtrack's waveform faintly behind the rows. Dragging a
// handle or a bar moves the event's beats (snapped to the choice beside the ruler; Alt places
// freely); a click on the empty timeline seeks, a drag there selects the bars it touches; a
// press on the ruler scrubs. Ctrl+wheel zooms, Shift+wheel scrolls, "Fit" and F show it all.
//
// Widget identities, for anyone driving the view: inside the child regions "timeline" and
// "Timeline", each row is scoped by its event's index in the project, then by the event's name;
// its start handle, end handle and bar are the invisible buttons "0", "1" and "-1". The ruler is
// "##ruler", the scrollbar "##hscroll" and the empty rows "##rows".
//
// The three routines share one frame's layout, which `drawTimeline` resets each frame; it and
// the drag in progress live in the editor state (`EditorState::timeline`, `timelineDrag`).

#include <cstdint>

#include "editor/TimelineLayout.h"
#include "editor/TimelineScratch.h"

namespace velloran {

class Demo;
class Transport;
struct EditorState;

// The whole view, once per frame inside the editor's main window, filling what is left of it.
// Reads the current beat from the shell's state; seeks through `transport`.
void drawTimeline(EditorState& state, Demo& demo, Transport& transport);

// One row: the label, then the span's handles and bar. `values` holds the event's beats; when
// the user's drag changed them this frame, it receives the new whole beats and the result is
// true. `owner` identifies the event so a drag never carries over to another one.
bool timelineEvent(EditorState& state, const char* label, BeatSpan& values, const void* owner);

// Where the last frame put things (TimelinePlacement), for tools and tests that drive the view
// with the mouse.
const TimelinePlacement& lastTimelinePlacement(const EditorState& state);

// Makes the UI settings file keep the timeline's zoom, scroll and snap choice and the Event
// Manager's plot settings (they are the editor's view, not the project's). Call once after the
// UI context is created and before its first frame, which reads the file; `state` must outlive
// the UI context.
void registerTimelineSettings(EditorState& state);

// The footer: grid, current-beat marker, progress bar and beat labels. `runningColor` is the
// UI library's packed colour (alpha, blue, green, red from high byte to low).
void endTimeline(const EditorState& state, int gridLineCount, float currentBeat, uint32_t runningColor);

}  // namespace velloran
