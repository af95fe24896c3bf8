#pragma once
// The operations the Event Manager performs on one variable's control points: the keyframe
// tools, the value and text tables' rows, and the curve plot's point editing. Pure list
// arithmetic on ControlPointList; the window decides when to call them and marks the project
// changed.
//
// Beats are relative to the event's start, as the points store them, unless a name says
// "absolute".

#include <cstddef>
#include <optional>
#include <string>

#include "timeline/ControlPoint.h"

namespace velloran {

class Event;
class UniformDef;

// The "Mode" combo's label: "Last value", "Linear", "Smooth", or "Mode N" for a value read from
// a file that names no mode (kept until the user picks one).
std::string interpolationModeLabel(int32_t mode);

// Sorts the points by beat; points of equal beat keep their stored order.
void sortByBeat(ControlPointList& list);

// The last point at or before `relBeat`, scanning in stored order and stopping at the first
// point after it (what the camera recorder and the keyframe slider edit); null when none.
ControlPoint* pointAtOrBefore(ControlPointList& list, float relBeat);

// The value a constant holds: its single point's value (0 for an empty list).
float constantValue(const ControlPointList& list);
// Replaces the points by the single point {0, value}; mode and repeat stay.
void setConstant(ControlPointList& list, float value);
// Looks the variable up (creating it), removes its points, sets mode Last value (repeat stays)
// and adds the single point {0, value}.
void setConstantVariable(Event& event, const std::string& name, float value);
// The same on a list: the single point {0, value}, mode Last value.
void setConstantVariable(ControlPointList& list, float value);

// Keyframe tools. `relBeat` is the current beat minus the event's start.
// "|<--": the absolute beat of the last point at or before `currentBeat`, else the event start.
float previousKeyframeBeat(const ControlPointList& list, float startBeat, float currentBeat);
// "-->|": the absolute beat of the first point after `currentBeat`, else of the last point
// (the event start for an empty list).
float nextKeyframeBeat(const ControlPointList& list, float startBeat, float currentBeat);
// "Add": appends {relBeat, value} and sorts the points by beat.
void addKeyframe(ControlPointList& list, float relBeat, float value);
// "Delete": removes the first point within half a beat of `relBeat`. Returns whether one went.
bool deleteKeyframe(ControlPointList& list, float relBeat);
// "Move": the first point within half a beat of `relBeat` goes to `destination`, and every
// later point of the list inside that window moves by the same amount.
bool moveKeyframe(ControlPointList& list, float relBeat, float destination);
// "Shift": every point at or after `relBeat` moves by `amount`.
bool shiftKeyframes(ControlPointList& list, float relBeat, float amount);
// "Level": the point after the first one within 0.001 of `relBeat` takes that point's beat.
bool levelKeyframe(ControlPointList& list, float relBeat);

// The value table's "Delete": removes point `index`; when one point remains the variable
// becomes a constant (beat 0, mode Last value, repeat off).
void removeTablePoint(ControlPointList& list, std::size_t index);
// The value of the value table's "Add": the maximum after a point sitting on the minimum, the
// minimum after one on the maximum, otherwise the default, so repeated adds toggle.
float valueTableAddValue(const ControlPointList& list, const UniformDef& uniform);
// The text table's "*" and "/": every beat times `factor`.
void scaleBeats(ControlPointList& list, float factor);

// A curve plot on screen: where the beats shown and the uniform's range are drawn. By default
// the plot shows the event's span; following the timeline it shows the timeline's beats in
// view, which may begin before the event or end after it.
struct PlotFrame {
    float left = 0, top = 0, width = 1, height = 1;  // pixels
    float length = 1;                                // beats across the width
    float minValue = 0, maxValue = 1;                // the uniform's range, bottom to top
    float firstBeat = 0;                             // relative beat at the left edge
    float eventLength = -1;                          // the event's span; below 0: `length`

    float spanLength() const { return eventLength >= 0 ? eventLength : length; }
};

// The frame of a plot showing `shown` absolute beats (or, when not following, the event's
// own span) for an event from `startBeat` to `endBeat`.
PlotFrame plotFrameOver(float left, float top, float width, float height, float startBeat, float endBeat,
                        float shownStart, float shownBeats, bool follow, float minValue, float maxValue);
// The absolute beat at screen x of a plot (what a click on it seeks to).
float plotBeatAt(const PlotFrame& frame, float startBeat, float mouseX);

// How close (pixels) the mouse must be to a point to pick it.
inline constexpr float PlotPickRadius = 6.0f;
// The step Shift snaps a dragged or added point's beat to.
inline constexpr float PlotSnapBeats = 0.25f;

float plotX(const PlotFrame& frame, float relBeat);
float plotY(const PlotFrame& frame, float value);
// The point nearest to the mouse within PlotPickRadius, or none.
std::optional<std::size_t> pickPlotPoint(const ControlPointList& list, const PlotFrame& frame, float mouseX,
                                         float mouseY);
// The beat and value under the mouse, kept inside the event's span and the range; `snap`
// rounds the beat to quarter beats.
ControlPoint plotPointAt(const PlotFrame& frame, float mouseX, float mouseY, bool snap);
// Moves point `index` to `beat` / `value` and keeps the list sorted by beat; returns the
// point's new index.
std::size_t movePlotPoint(ControlPointList& list, std::size_t index, float beat, float value);
// Adds {beat, value} among sorted points; returns its index.
std::size_t addPlotPoint(ControlPointList& list, float beat, float value);

}  // namespace velloran
