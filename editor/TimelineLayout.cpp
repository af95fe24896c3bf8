#include "editor/TimelineLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "timeline/Event.h"

namespace velloran {

namespace {

bool scaleIsEmpty(const TimelineGeometry& g) { return !(g.timelineMax > 0.0f) || !(g.width > 0.0f); }

}  // namespace

float TimelineGeometry::xOfBeat(float beat) const {
    if (scaleIsEmpty(*this)) return left;
    return left + beat * width / timelineMax;
}

float TimelineGeometry::beatsOfPixels(float pixels) const {
    if (scaleIsEmpty(*this)) return 0.0f;
    // Multiplying first keeps whole-pixel movements on whole beats where the scale allows it.
    return pixels * timelineMax / width;
}

float timelineMaxOf(float endBeat, float contentWidth) {
    return endBeat >= 0.0f ? endBeat : 0.85f * contentWidth;
}

float nameColumnOffset(float currentOffset, float contentWidth) {
    return currentOffset >= 0.48f * contentWidth ? 0.15f * contentWidth : currentOffset;
}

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

BeatSpan SpanDrag::span(const TimelineGeometry& geometry) const {
    const float beats = geometry.beatsOfPixels(pixels_);
    BeatSpan moved = origin_;
    if (part_ != DragPart::End) moved.start += beats;
    if (part_ != DragPart::Start) moved.end += beats;
    return wholeBeats(normaliseSpan(moved, geometry.timelineMax));
}

bool applyEventSpan(Event& event, BeatSpan span) {
    if (event.startBeat == span.start && event.endBeat == span.end) return false;
    event.startBeat = span.start;
    event.endBeat = span.end;
    return true;
}

float seekBeatOfClick(float mouseX, float regionLeft, float nameWidth, float availableWidth, float endBeat) {
    const float beatsWidth = availableWidth - nameWidth;
    if (!(beatsWidth > 0.0f)) return 0.0f;
    float f = (mouseX - regionLeft - nameWidth) / beatsWidth;
    f = std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f);
    return std::max(0.0f, f * endBeat);
}

int gridLineCount(float endBeat) {
    const float lines = std::floor(endBeat * 0.0625f);
    if (!(lines > 0.0f)) return 0;
    return lines >= static_cast<float>(MaxGridLines) ? MaxGridLines : static_cast<int>(lines);
}

bool showsBeatMarker(float currentBeat, float timelineMax) {
    return currentBeat > 0.0f && currentBeat < timelineMax;
}

ProgressFill progressOf(float currentBeat, float timelineMax) {
    if (currentBeat <= 0.0f) return {0.0f, false};
    if (currentBeat > timelineMax) return {1.0f, false};
    return {currentBeat / timelineMax, true};
}

}  // namespace velloran
