#pragma once
// The timeline view's memory between and within frames that is neither saved nor shared with
// other windows: the layout of the frame being drawn, where the last frame put things, the
// soundtrack's waveform and the view settings last reported to the settings file. It lives in
// the editor state, so a fresh state starts the view afresh.

#include <memory>
#include <string>

#include "audio/SoundtrackWaveform.h"
#include "editor/TimelineLayout.h"

namespace velloran {

// What the timeline's routines share within one frame; drawTimeline resets it.
struct TimelineFrame {
    float timelineMax = 0.0f;
    int rowCount = 0;   // the events that have a row (hidden ones have none)
    int clipStart = 0;  // rows [clipStart, clipEnd) are inside the visible area
    int clipEnd = 0;
    int row = -1;  // the row being drawn
    float lineHeight = 0.0f;
    float column1Offset = 0.0f;
    TimelineGeometry geometry;
    float snapStep = 1.0f;               // this frame's drag step: the snap choice, 0 while Alt is held
    bool rowSelected = false;            // the row being drawn shows a selected event
    const void* pressedOwner = nullptr;  // the event whose handle or bar was pressed this frame
    DragPart pressedPart = DragPart::Bar;
};

// Where the last frame put things, for tools and tests that drive the view with the mouse:
// the beats of column 1, the top of the first row and the row height, and the ruler.
struct TimelinePlacement {
    TimelineGeometry geometry;
    float rowsTop = 0.0f;
    float lineHeight = 0.0f;
    float rulerTop = 0.0f, rulerBottom = 0.0f;
};

struct TimelineScratch {
    TimelineFrame frame;
    TimelinePlacement placement;
    // Decoded in the background; held by pointer so the editor state stays movable.
    std::unique_ptr<SoundtrackWaveform> waveform = std::make_unique<SoundtrackWaveform>();
    std::string reportedSettings;  // the view settings the settings file was last told about
};

}  // namespace velloran
