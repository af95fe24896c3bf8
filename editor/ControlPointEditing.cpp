/*
 * Edits the control points of one variable in place and converts between them and the pixels of a
 * curve plot. Scans that stop early rely on the points being in beat order; adding a keyframe and
 * the plot's edits restore that order, whereas moving, shifting and levelling keyframes change
 * beats without sorting. The plot functions share a PlotFrame: plotX and plotY lead from a point
 * to the screen, plotPointAt and plotBeatAt lead back.
 */
#include "editor/ControlPointEditing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "render/UniformDef.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

// Both ends are exclusive: for 4 the window holds beats above 3.5 and below 4.5.
bool withinHalfBeat(float beat, float relBeat) { return relBeat - 0.5f < beat && beat < relBeat + 0.5f; }

// Sorts by beat and returns where the point that was at `tracked` ended up.
std::size_t sortTracking(ControlPointList& list, std::size_t tracked) {
    // Indices are sorted instead of the points, so the tracked point can be recognised afterwards.
    // With beats 0, 5, 2 and point 1 tracked, the order becomes 0, 2, 1 and the result is 2.
    std::vector<std::size_t> order(list.points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return list.points[a].beat < list.points[b].beat; });
    std::vector<ControlPoint> sorted;
    sorted.reserve(order.size());
    std::size_t found = tracked;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == tracked) found = i;
        // Points may be moved out only now, since the sort's comparison still reads them from the
        // list.
        sorted.push_back(std::move(list.points[order[i]]));
    }
    list.points = std::move(sorted);
    return found;
}

}  // namespace

std::string interpolationModeLabel(int32_t mode) {
    if (mode >= 0 && mode < static_cast<int32_t>(InterpolationModeLabels.size())) return InterpolationModeLabels[mode];
    return "Mode " + std::to_string(mode);
}

void sortByBeat(ControlPointList& list) {
    std::stable_sort(list.points.begin(), list.points.end(),
                     [](const ControlPoint& a, const ControlPoint& b) { return a.beat < b.beat; });
}

ControlPoint* pointAtOrBefore(ControlPointList& list, float relBeat) {
    ControlPoint* found = nullptr;
    for (ControlPoint& point : list.points) {
        if (point.beat > relBeat) break;
        found = &point;
    }
    return found;
}

float constantValue(const ControlPointList& list) { return list.points.empty() ? 0.0f : list.points.front().value; }

void setConstant(ControlPointList& list, float value) { list.points.assign(1, ControlPoint{0.0f, value, {}}); }

void setConstantVariable(Event& event, const std::string& name, float value) {
    setConstantVariable(event.variable(name), value);
}

void setConstantVariable(ControlPointList& list, float value) {
    list.mode = InterpolationMode::LastValue;
    setConstant(list, value);
}

float previousKeyframeBeat(const ControlPointList& list, float startBeat, float currentBeat) {
    float target = startBeat;
    for (const ControlPoint& point : list.points) {
        // A point exactly at the current beat still counts. With the start at 8 and points at 0, 4
        // and 8, beat 13 gives 12.
        if (!(currentBeat >= startBeat + point.beat)) break;
        target = startBeat + point.beat;
    }
    return target;
}

float nextKeyframeBeat(const ControlPointList& list, float startBeat, float currentBeat) {
    float target = startBeat;
    for (const ControlPoint& point : list.points) {
        // The target is set before the test, so running off the end leaves the last point's beat,
        // even if that lies behind the current one.
        target = startBeat + point.beat;
        if (currentBeat < target) break;
    }
    return target;
}

void addKeyframe(ControlPointList& list, float relBeat, float value) {
    list.points.push_back(ControlPoint{relBeat, value, {}});
    sortByBeat(list);
}

bool deleteKeyframe(ControlPointList& list, float relBeat) {
    // The first point in stored order wins, not the nearest: for 4, a point at 3.6 goes before one
    // at 4.
    auto it = std::find_if(list.points.begin(), list.points.end(),
                           [&](const ControlPoint& p) { return withinHalfBeat(p.beat, relBeat); });
    if (it == list.points.end()) return false;
    list.points.erase(it);
    return true;
}

bool moveKeyframe(ControlPointList& list, float relBeat, float destination) {
    auto& points = list.points;
    auto first = std::find_if(points.begin(), points.end(),
                              [&](const ControlPoint& p) { return withinHalfBeat(p.beat, relBeat); });
    if (first == points.end()) return false;
    // The distance is taken before the first point's beat is overwritten. Moving from 4 to 6 with
    // points at 3.75 and 4.25 gives 2.25, so they land on 6 and 6.5 and keep their spacing.
    const float amount = destination - first->beat;
    first->beat = destination;
    for (auto it = first + 1; it != points.end(); ++it)
        if (withinHalfBeat(it->beat, relBeat)) it->beat += amount;
    return true;
}

bool shiftKeyframes(ControlPointList& list, float relBeat, float amount) {
    bool changed = false;
    for (ControlPoint& point : list.points) {
        if (point.beat >= relBeat) {
            point.beat += amount;
            changed = true;
        }
    }
    return changed;
}

bool levelKeyframe(ControlPointList& list, float relBeat) {
    auto& points = list.points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (relBeat - 0.001f < points[i].beat && points[i].beat < relBeat + 0.001f) {
            // The last point has no successor to level, so nothing changes.
            if (i + 1 >= points.size()) return false;
            // Only the beat is copied; the two points share it but keep their own values.
            points[i + 1].beat = points[i].beat;
            return true;
        }
    }
    return false;
}

void removeTablePoint(ControlPointList& list, std::size_t index) {
    if (index >= list.points.size()) return;
    list.points.erase(list.points.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing the only point leaves an empty list, and mode and repeat then stay as they were.
    if (list.points.size() == 1) {
        list.points.front().beat = 0.0f;
        list.mode = InterpolationMode::LastValue;
        list.repeat = false;
    }
}

float valueTableAddValue(const ControlPointList& list, const UniformDef& uniform) {
    if (list.points.empty()) return uniform.defaultValue;
    const float last = list.points.back().value;
    // Exact comparison suits values that were themselves copied from the limits. In a range of 0
    // to 1 with default 0.5, a last value of 0 gives 1, 1 gives 0 and 0.3 gives 0.5.
    if (last == uniform.minValue) return uniform.maxValue;
    if (last == uniform.maxValue) return uniform.minValue;
    return uniform.defaultValue;
}

void scaleBeats(ControlPointList& list, float factor) {
    for (ControlPoint& point : list.points) point.beat *= factor;
}

float plotX(const PlotFrame& frame, float relBeat) {
    // A plot 400 pixels wide from x 100, showing 8 beats from beat 2, puts beat 4 at 200. A zero
    // length puts every point on the left edge instead of dividing by zero.
    return frame.left + (frame.length != 0.0f ? (relBeat - frame.firstBeat) / frame.length : 0.0f) * frame.width;
}

PlotFrame plotFrameOver(float left, float top, float width, float height, float startBeat, float endBeat,
                        float shownStart, float shownBeats, bool follow, float minValue, float maxValue) {
    const float span = endBeat - startBeat;
    // The two members left out keep their defaults: the plot begins at beat 0, and the negative
    // eventLength makes spanLength use the length.
    PlotFrame frame{left, top, width, height, span, minValue, maxValue};
    if (follow && shownBeats > 0.0f && std::isfinite(shownStart) && std::isfinite(shownBeats)) {
        // For an event from 16 to 24 and a view of 16 beats from 12, the left edge is beat -4, the
        // length 16 and the event's span 8.
        frame.firstBeat = shownStart - startBeat;
        frame.length = shownBeats;
        frame.eventLength = span;
    }
    return frame;
}

float plotBeatAt(const PlotFrame& frame, float startBeat, float mouseX) {
    const float t = frame.width != 0.0f ? (mouseX - frame.left) / frame.width : 0.0f;
    return startBeat + frame.firstBeat + frame.length * t;
}

float plotY(const PlotFrame& frame, float value) {
    const float range = frame.maxValue - frame.minValue;
    const float t = range != 0.0f ? (value - frame.minValue) / range : 0.0f;
    // Screen y grows downwards, so the fraction is flipped to put the maximum at the top.
    return frame.top + (1.0f - t) * frame.height;
}

std::optional<std::size_t> pickPlotPoint(const ControlPointList& list, const PlotFrame& frame, float mouseX,
                                         float mouseY) {
    std::optional<std::size_t> best;
    // Distances are compared squared, which spares the root. Starting at the radius lets a point
    // exactly on it count, and of equally near points the later one wins.
    float bestDistance = PlotPickRadius * PlotPickRadius;
    for (std::size_t i = 0; i < list.points.size(); ++i) {
        const float dx = plotX(frame, list.points[i].beat) - mouseX;
        // A value outside the range is drawn clamped to the plot's edge, so it is picked there.
        const float y = std::clamp(plotY(frame, list.points[i].value), frame.top, frame.top + frame.height);
        const float dy = y - mouseY;
        const float distance = dx * dx + dy * dy;
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

ControlPoint plotPointAt(const PlotFrame& frame, float mouseX, float mouseY, bool snap) {
    // Clamping keeps a drag beyond the plot on its nearest edge.
    const float tx = frame.width > 0.0f ? std::clamp((mouseX - frame.left) / frame.width, 0.0f, 1.0f) : 0.0f;
    const float ty = frame.height > 0.0f ? std::clamp((mouseY - frame.top) / frame.height, 0.0f, 1.0f) : 0.0f;
    // A negative span would give the clamp below an upper bound under its lower one, which
    // std::clamp does not allow.
    const float span = std::max(frame.spanLength(), 0.0f);
    float beat = frame.firstBeat + tx * frame.length;
    // Snapping comes before the clamp because rounding can leave the event: with a span of 7.9,
    // beat 7.9 snaps to 8 and is brought back to 7.9.
    if (snap) beat = std::round(beat / PlotSnapBeats) * PlotSnapBeats;
    // Following the timeline the plot may show beats outside the event, where no point goes.
    if (snap || frame.eventLength >= 0.0f) beat = std::clamp(beat, 0.0f, span);
    const float value = frame.maxValue - ty * (frame.maxValue - frame.minValue);
    return ControlPoint{beat, value, {}};
}

std::size_t movePlotPoint(ControlPointList& list, std::size_t index, float beat, float value) {
    if (index >= list.points.size()) return index;
    list.points[index].beat = beat;
    list.points[index].value = value;
    return sortTracking(list, index);
}

std::size_t addPlotPoint(ControlPointList& list, float beat, float value) {
    list.points.push_back(ControlPoint{beat, value, {}});
    // The new point starts out last, and the stable sort puts it behind points of equal beat:
    // adding 4 to 0, 4, 8 returns 2.
    return sortTracking(list, list.points.size() - 1);
}

}  // namespace velloran
