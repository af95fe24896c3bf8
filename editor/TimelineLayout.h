#pragma once
// The timeline view's arithmetic, free of the UI library so it is tested directly: the beat
// scale's geometry, keeping a span inside the scale, dragging a handle or a bar, the beat a
// click seeks to, the grid, and the progress bar's split.
//
//   BeatSpan           an event's start and end beats
//   TimelineGeometry   beat <-> screen x in column 1, over the part of the scale in view
//   normaliseSpan      swap reversed ends, keep the span inside 0..timelineMax
//   snapBeat           a beat truncated toward zero to a multiple of the snap step
//   SpanDrag           one drag of a handle or bar, from where it started
//   moveTogether       a bar drag of several selected events: one amount for all
//   seekBeatOfClick    the beat a click on the empty timeline seeks to
//   gridLineCount      one grid line per 16 beats
//   progressOf         how much of the progress bar is the running colour

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velloran {

class Event;

struct BeatSpan {
    float start = 0.0f;
    float end = 0.0f;
    friend bool operator==(const BeatSpan&, const BeatSpan&) = default;
};

// Column 1 of the view maps the beats in view onto `width` pixels from `left`: by default the
// whole scale 0..timelineMax, zoomed in `viewBeats` beats from `viewStart`.
struct TimelineGeometry {
    float left = 0.0f;   // screen x of the column's left edge: window left + content-region left + column-1 offset
    float width = 0.0f;  // W: column 1's width less the scrollbar
    float timelineMax = 0.0f;  // beat at the right end of the scale
    float viewStart = 0.0f;    // beat at the left edge
    float viewBeats = 0.0f;    // beats across W; 0 or less: timelineMax (the whole scale)

    // Beats across the width.
    float beatsShown() const { return viewBeats > 0.0f ? viewBeats : timelineMax; }
    // x(b). An empty scale (no beats shown or W not positive) puts every beat at the left edge
    // instead of dividing by zero.
    float xOfBeat(float beat) const;
    // The beat at screen x; the view's start on an empty scale.
    float beatOfX(float x) const;
    // Beats covered by `pixels` of horizontal movement; 0 on an empty scale, so a drag over a
    // collapsed column can never write an infinite beat into the project.
    float beatsOfPixels(float pixels) const;
};

// Beat at the scale's right end: the project's end beat, or 0.85 x the content width when the
// end beat is negative.
float timelineMaxOf(float endBeat, float contentWidth);

// Where the name column's divider goes: wherever the user dragged it below 48 % of the content
// width, else back to 15 %.
float nameColumnOffset(float currentOffset, float contentWidth);

// Swaps the ends when end < start, then shifts the span left so it ends at timelineMax, then
// right so it starts at 0; the length is kept (a span longer than the scale starts at 0).
BeatSpan normaliseSpan(BeatSpan span, float timelineMax);

// Each end truncated toward zero to a whole beat, as events store dragged beats by default.
BeatSpan wholeBeats(BeatSpan span);

// `beat` truncated toward zero to a multiple of `step`; a step of 0 (no snapping) keeps it.
// With the steps the view offers (1, 1/2, 1/4, 1/8 beat) the result is exact in a float.
float snapBeat(float beat, float step);
BeatSpan snapSpan(BeatSpan span, float step);

// Which part of a row a drag holds: the start handle, the end handle, or the bar (both ends).
// The values are the id suffixes of the row's buttons.
enum class DragPart : int { Start = 0, End = 1, Bar = -1 };

// One drag of a row's handle or bar. It keeps the values the span had when the drag began and
// the mouse movement since then, unsnapped, so a slow drag adds up to whole beats in either
// direction instead of losing each frame's fraction to the truncation.
class SpanDrag {
public:
    SpanDrag() = default;
    SpanDrag(BeatSpan origin, DragPart part) : origin_(origin), part_(part) {}

    // Adds one frame's horizontal mouse movement.
    void addPixels(float dx) { pixels_ += dx; }
    // The span the drag stands for now: the held part moved by the whole movement, normalised
    // and snapped to `snapStep` (whole beats by default, 0 for free placement).
    BeatSpan span(const TimelineGeometry& geometry, float snapStep = 1.0f) const;
    // The mouse movement since the drag began, in pixels.
    float pixels() const { return pixels_; }

    BeatSpan origin() const { return origin_; }
    DragPart part() const { return part_; }

private:
    BeatSpan origin_;
    DragPart part_ = DragPart::Bar;
    float pixels_ = 0.0f;  // whole pixel deltas add up exactly; beats are derived on demand
};

// A bar drag of one event of a selection moves every selected event by one amount: the held
// event's start snapped as a single drag would place it, and the others by the same number of
// beats. The amount is limited so that all of them stay inside 0..timelineMax together; their
// distances never change. `origins` are the spans when the drag began, `leader` the held one.
std::vector<BeatSpan> moveTogether(const std::vector<BeatSpan>& origins, std::size_t leader, float beats,
                                   float timelineMax, float snapStep);

// One event a selection's bar drag carries, with its beats when the drag began.
struct CarriedEvent {
    Event* event = nullptr;
    BeatSpan origin;
};

// The drag in progress, if any: which widget holds it and for which event. A widget that
// becomes active while this names another one starts a new drag. The drag ends with the mouse
// button's release, wherever the dragged row is by then (scrolled out of view, it draws no
// widget that could report the release).
struct TimelineDrag {
    // A press on `widget`, the handle or bar of `owner`'s span, which was `origin` then.
    void begin(uint32_t widget, const void* owner, BeatSpan origin, DragPart part);
    // One frame's horizontal mouse movement.
    void move(float dx) { drag.addPixels(dx); }
    // The mouse button was released. True when that ended a drag, which is then finished: the
    // caller records it once.
    bool end();
    // Whether `widget` of `owner` holds the drag in progress.
    bool holds(uint32_t widget, const void* owner) const {
        return active && widgetId == widget && this->owner == owner;
    }

    bool active = false;
    uint32_t widgetId = 0;        // the UI library's id of the handle or bar
    const void* owner = nullptr;  // the event it moves (a reloaded project may reuse the id)
    SpanDrag drag;
    // A bar drag on a selected event: every selected event, the held one among them. Empty for
    // a handle or a bar outside the selection, which moves its own event alone.
    std::vector<CarriedEvent> carried;
    // The press fell on an event of a larger selection: released without moving, the
    // selection narrows to it.
    bool narrowOnRelease = false;
};

// Stores a dragged span into the event; true when that changed its beats.
bool applyEventSpan(Event& event, BeatSpan span);

// Beat sought by a click at `mouseX` on the empty rows: the beat the ruler shows there (the
// same scale a drag uses), kept inside 0..timelineMax. An empty scale seeks to 0.
float seekBeatOfClick(float mouseX, const TimelineGeometry& geometry);

// Grid lines (and labels) for an end beat: floor(endBeat / 16), none below 16. Capped so a huge
// end beat draws a bounded number of lines and the count stays an int.
inline constexpr int MaxGridLines = 4096;
int gridLineCount(float endBeat);

// The current-beat marker shows only strictly inside the scale.
bool showsBeatMarker(float currentBeat, float timelineMax);

// Fraction of the progress bar in the running colour: 0 at or before beat 0, 1 past the
// scale, else currentBeat / timelineMax. `split` says the bar has two parts and a marker.
struct ProgressFill {
    float running = 0.0f;
    bool split = false;
};
ProgressFill progressOf(float currentBeat, float timelineMax);

}  // namespace velloran
