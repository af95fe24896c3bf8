/*
 * Converts between beats and pixels and works out where spans land when they are dragged, moved as
 * a group or snapped. A drag gathers pixels, turns the total into beats, applies it to the span it
 * started from, then normalises and finally snaps. TimelineDrag adds which widget holds the drag
 * and whether it is still active.
 */
#include "editor/TimelineLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "timeline/Event.h"

namespace velloran {

namespace {

// Written as negated comparisons so that NaN counts as empty too.
bool scaleIsEmpty(const TimelineGeometry& g) { return !(g.beatsShown() > 0.0f) || !(g.width > 0.0f); }

}  // namespace

// With left 100, width 800, viewStart 16 and 32 beats shown, beat 24 lies at 100 + 8 * 800 / 32 =
// 300.
float TimelineGeometry::xOfBeat(float beat) const {
    if (scaleIsEmpty(*this)) return left;
    return left + (beat - viewStart) * width / beatsShown();
}

float TimelineGeometry::beatOfX(float x) const {
    if (scaleIsEmpty(*this)) return viewStart;
    return viewStart + (x - left) * beatsShown() / width;
}

float TimelineGeometry::beatsOfPixels(float pixels) const {
    if (scaleIsEmpty(*this)) return 0.0f;
    // Multiplying first keeps whole-pixel movements on whole beats where the scale allows it.
    return pixels * beatsShown() / width;
}

float timelineMaxOf(float endBeat, float contentWidth) { return endBeat >= 0.0f ? endBeat : 0.85f * contentWidth; }

float nameColumnOffset(float currentOffset, float contentWidth) {
    return currentOffset >= 0.48f * contentWidth ? 0.15f * contentWidth : currentOffset;
}

// The left edge is settled last and so wins: on a scale of 16, {10, 20} becomes {6, 16}, but {0,
// 20} first becomes {-4, 16} and then {0, 20} again.
BeatSpan normaliseSpan(BeatSpan span, float timelineMax) {
    if (span.end < span.start) std::swap(span.start, span.end);
    if (span.end > timelineMax) {
        const float shift = span.end - timelineMax;
        span.start -= shift;
        span.end -= shift;
    }
    if (span.start < 0.0f) {
        const float shift = -span.start;
        span.start += shift;
        span.end += shift;
    }
    return span;
}

BeatSpan wholeBeats(BeatSpan span) { return {std::trunc(span.start), std::trunc(span.end)}; }

float snapBeat(float beat, float step) {
    // A negative or NaN step also leaves the beat alone. With step 0.25, beat 5.7 gives
    // trunc(22.8) * 0.25 = 5.5.
    if (!(step > 0.0f)) return beat;
    // Steps are powers of two, so the division, the truncation and the product are all exact.
    return std::trunc(beat / step) * step;
}

BeatSpan snapSpan(BeatSpan span, float step) { return {snapBeat(span.start, step), snapBeat(span.end, step)}; }

BeatSpan SpanDrag::span(const TimelineGeometry& geometry, float snapStep) const {
    const float beats = geometry.beatsOfPixels(pixels_);
    BeatSpan moved = origin_;
    // The bar passes both tests and moves both ends; a handle passes one. A handle pulled past the
    // other end is sorted out by normaliseSpan.
    if (part_ != DragPart::End) moved.start += beats;
    if (part_ != DragPart::Start) moved.end += beats;
    // Each end snaps by itself, so the length can change: {1.5, 3.25} becomes {1, 3} with a step
    // of 1.
    return snapSpan(normaliseSpan(moved, geometry.timelineMax), snapStep);
}

std::vector<BeatSpan> moveTogether(const std::vector<BeatSpan>& origins, std::size_t leader, float beats,
                                   float timelineMax, float snapStep) {
    if (leader >= origins.size()) return origins;
    const BeatSpan& held = origins[leader];
    // Only the held start is snapped. Held at 3.5 and moved by 1.2 with step 1, it lands on 4, so
    // the amount is 0.5 and another event at 8.25 goes to 8.75.
    float amount = snapBeat(held.start + beats, snapStep) - held.start;
    // The room every span has to the left and to the right; spans that do not fit the scale
    // at all leave no room, and the selection stays where it is.
    float lowest = -INFINITY, highest = INFINITY;
    // For {2, 6} and {5, 12} on a scale of 16, the limits become -2 and 4, so a move of -3 is cut
    // to -2.
    for (const BeatSpan& span : origins) {
        lowest = std::max(lowest, -std::min(span.start, span.end));
        highest = std::min(highest, timelineMax - std::max(span.start, span.end));
    }
    // std::clamp requires its lower limit not to exceed the upper one, hence the test before the
    // call.
    amount = lowest <= highest ? std::clamp(amount, lowest, highest) : 0.0f;
    if (!std::isfinite(amount)) amount = 0.0f;
    std::vector<BeatSpan> moved;
    moved.reserve(origins.size());
    for (const BeatSpan& span : origins) moved.push_back({span.start + amount, span.end + amount});
    return moved;
}

bool applyEventSpan(Event& event, BeatSpan span) {
    if (event.startBeat == span.start && event.endBeat == span.end) return false;
    event.startBeat = span.start;
    event.endBeat = span.end;
    return true;
}

float seekBeatOfClick(float mouseX, const TimelineGeometry& geometry) {
    if (scaleIsEmpty(geometry) || !(geometry.timelineMax > 0.0f)) return 0.0f;
    const float beat = geometry.beatOfX(mouseX);
    // std::clamp would pass NaN through, so it is caught first.
    return std::isnan(beat) ? 0.0f : std::clamp(beat, 0.0f, geometry.timelineMax);
}

int gridLineCount(float endBeat) {
    const float lines = std::floor(endBeat * 0.0625f);
    if (!(lines > 0.0f)) return 0;
    // The cap is tested while the count is still a float, because converting a float too large for
    // int is undefined. An end beat of 100 gives floor(6.25) = 6 lines.
    return lines >= static_cast<float>(MaxGridLines) ? MaxGridLines : static_cast<int>(lines);
}

bool showsBeatMarker(float currentBeat, float timelineMax) { return currentBeat > 0.0f && currentBeat < timelineMax; }

ProgressFill progressOf(float currentBeat, float timelineMax) {
    if (currentBeat <= 0.0f) return {0.0f, false};
    if (currentBeat > timelineMax) return {1.0f, false};
    // For ordinary numbers, 0 < currentBeat <= timelineMax holds here, so the divisor is positive.
    // A beat exactly at the end gives 1 and still counts as split.
    return {currentBeat / timelineMax, true};
}

// Resets everything first, so carried events and narrowOnRelease from the previous drag are
// dropped; a caller that needs them must set them after this call.
void TimelineDrag::begin(uint32_t widget, const void* event, BeatSpan origin, DragPart part) {
    *this = {};
    active = true;
    widgetId = widget;
    owner = event;
    drag = SpanDrag(origin, part);
}

// Clears only the flag and returns its old value, so a second call gives false while the other
// fields stay readable until the next begin.
bool TimelineDrag::end() { return std::exchange(active, false); }

}  // namespace velloran
