/*
 * Keeps track of which beats the timeline shows and works out the ruler drawn over them. The
 * stored zoom is only a request, with zero beats standing for the whole scale: visibleRange() fits
 * it to the current scale each time it is read. Zooming and scrolling store their result through
 * setRange(), which falls back to fitView() when the range covers the scale. The ruler runs from a
 * range and a pixel width to steps, then ticks, then labels. The settings functions turn the saved
 * fields into text and read them back one line at a time.
 */
#include "editor/TimelineViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velloran {

const char* snapLabel(SnapChoice choice) {
    switch (choice) {
        case SnapChoice::Beat: return "1 beat";
        case SnapChoice::Half: return "1/2 beat";
        case SnapChoice::Quarter: return "1/4 beat";
        case SnapChoice::Eighth: return "1/8 beat";
        case SnapChoice::Off: return "Off";
    }
    // An enum based on int can hold numbers outside its named values; those count as one beat,
    // here and in snapStep().
    return "1 beat";
}

float snapStep(SnapChoice choice) {
    switch (choice) {
        case SnapChoice::Beat: return 1.0f;
        case SnapChoice::Half: return 0.5f;
        case SnapChoice::Quarter: return 0.25f;
        case SnapChoice::Eighth: return 0.125f;
        case SnapChoice::Off: return 0.0f;
    }
    return 1.0f;
}

namespace {

// Zero beats and a zoom as long as the scale both give false. So does NaN in either argument,
// because comparisons with NaN are false.
bool zoomed(float viewBeats, float timelineMax) {
    return std::isfinite(viewBeats) && viewBeats > 0.0f && timelineMax > 0.0f && viewBeats < timelineMax;
}

// Writes `range` back into the view as its zoom, or the whole scale when it covers it.
void setRange(TimelineViewState& view, float timelineMax, float start, float beats) {
    if (!zoomed(beats, timelineMax)) {
        fitView(view);
        return;
    }
    // The minimum is itself limited to the scale: on a scale of 0.3 beats the view becomes 0.3,
    // not 0.5. Otherwise room would be negative and std::clamp would get a low bound above its
    // high one, which is undefined.
    view.viewBeats = std::max(beats, std::min(TimelineViewState::MinViewBeats, timelineMax));
    const float room = timelineMax - view.viewBeats;
    view.viewStart = std::isfinite(start) ? std::clamp(start, 0.0f, room) : 0.0f;
}

}  // namespace

// Leaves the stored view untouched, so a zoom pushed back by a shorter scale returns when the
// scale grows again. On a scale of 32, a stored start of 30 with 8 beats reads as 24 with 8.
BeatRange visibleRange(const TimelineViewState& view, float timelineMax) {
    const float whole = std::max(timelineMax, 0.0f);
    if (!zoomed(view.viewBeats, timelineMax)) return {0.0f, whole};
    const float beats = std::max(view.viewBeats, std::min(TimelineViewState::MinViewBeats, whole));
    const float start = std::isfinite(view.viewStart) ? std::clamp(view.viewStart, 0.0f, whole - beats) : 0.0f;
    return {start, beats};
}

void zoomView(TimelineViewState& view, float timelineMax, float anchorBeat, float anchorFraction, float factor) {
    if (!(timelineMax > 0.0f) || !(factor > 0.0f) || !std::isfinite(anchorBeat)) return;
    const BeatRange range = visibleRange(view, timelineMax);
    const float beats =
        std::clamp(range.beats * factor, std::min(TimelineViewState::MinViewBeats, timelineMax), timelineMax);
    const float fraction = std::clamp(std::isfinite(anchorFraction) ? anchorFraction : 0.5f, 0.0f, 1.0f);
    // Zooming beats 0 to 16 of a 64-beat scale by 0.5 about beat 8 at fraction 0.5 gives 8 beats
    // from 8 - 0.5 * 8 = 4, so beat 8 stays in the middle. setRange() moves the start inside the
    // scale near its ends.
    setRange(view, timelineMax, anchorBeat - fraction * beats, beats);
}

void scrollView(TimelineViewState& view, float timelineMax, float beats) {
    const BeatRange range = visibleRange(view, timelineMax);
    if (!std::isfinite(beats)) return;
    // Counts from the fitted start rather than the stored one, so a stored start past the end
    // causes no dead travel before the view moves.
    scrollViewTo(view, timelineMax, range.start + beats);
}

void scrollViewTo(TimelineViewState& view, float timelineMax, float start) {
    if (!zoomed(view.viewBeats, timelineMax)) return;  // the whole scale has nowhere to go
    setRange(view, timelineMax, start, view.viewBeats);
}

void fitView(TimelineViewState& view) {
    view.viewStart = 0.0f;
    view.viewBeats = 0.0f;
}

namespace {

// The smallest step of 1/8 beat times a power of two that is at least `minPixels` wide.
float stepOf(float beats, float width, float minPixels) {
    float step = 0.125f;
    if (!(beats > 0.0f) || !(width > 0.0f) || !std::isfinite(beats)) return 1.0f;
    // With 64 beats across 1024 pixels a beat is 16 pixels wide: a minimum of 64 doubles the step
    // from 0.125 up to 4, and a minimum of 8 stops at 0.5.
    const float pixelsPerBeat = width / beats;
    while (step * pixelsPerBeat < minPixels && step < 1e9f) step *= 2.0f;
    return step;
}

// The exact comparison holds because steps and the bar length are powers of two and beats are
// built as whole steps.
bool isMultiple(float beat, float step) { return std::fmod(beat, step) == 0.0f; }

}  // namespace

float rulerLabelStep(float beats, float width) { return stepOf(beats, width, MinLabelSpacing); }

float rulerTickStep(float beats, float width) {
    const float labelStep = rulerLabelStep(beats, width);
    // For 64 beats across 1024 pixels this is max(4 / 4, 0.5) = 1, so every fourth tick has a
    // label. The tick step is a power of two no larger than the label step, so labels always land
    // on ticks.
    return std::max(labelStep / 4.0f, stepOf(beats, width, MinTickSpacing));
}

std::vector<RulerTick> rulerTicks(BeatRange range, float width) {
    std::vector<RulerTick> ticks;
    if (!(range.beats > 0.0f) || !(width > 0.0f) || !std::isfinite(range.start)) return ticks;
    const float labelStep = rulerLabelStep(range.beats, width);
    const float tickStep = rulerTickStep(range.beats, width);
    // Counted in whole steps from the first one in view, so every beat is an exact multiple.
    const double first = std::ceil(static_cast<double>(range.start) / tickStep);
    const double last = std::floor(static_cast<double>(range.end()) / tickStep);
    // The count limit bounds the work and memory for an extreme range or width.
    for (double i = first; i <= last && ticks.size() < 8192; i += 1.0) {
        const float beat = static_cast<float>(i * tickStep);
        ticks.push_back({beat, isMultiple(beat, labelStep), isMultiple(beat, BeatsPerBar)});
    }
    return ticks;
}

std::vector<RulerLabel> rulerLabels(BeatRange range, float width) {
    std::vector<RulerLabel> labels;
    for (const RulerTick& tick : rulerTicks(range, width))
        if (tick.labelled) labels.push_back({tick.beat, beatLabel(tick.beat)});
    return labels;
}

std::string beatLabel(float beat) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", beat);
    std::string label = text;
    while (!label.empty() && label.back() == '0') label.pop_back();
    // The decimal point stops the stripping of zeros, so "10.000" becomes "10." and then "10",
    // never "1".
    if (!label.empty() && label.back() == '.') label.pop_back();
    // A tiny negative beat prints as "-0.000" and would otherwise keep its sign.
    if (label == "-0") label = "0";
    return label;
}

std::string viewSettingsText(const TimelineViewState& view) {
    char text[256];
    // Nine significant digits bring a float back unchanged. The snap is saved as its enum number,
    // so renumbering SnapChoice changes the meaning of saved settings.
    std::snprintf(text, sizeof text, "ViewStart=%.9g\nViewBeats=%.9g\nSnap=%d\nPlotHeight=%.9g\nFollowTimeline=%d\n",
                  view.viewStart, view.viewBeats, static_cast<int>(view.snap), view.plots.height,
                  view.plots.followTimeline ? 1 : 0);
    return text;
}

void readViewSetting(TimelineViewState& view, std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = line.substr(0, equals);
    // strtof needs a terminating null, which a string_view does not promise.
    const std::string value(line.substr(equals + 1));
    char* end = nullptr;
    const float number = std::strtof(value.c_str(), &end);
    if (end == value.c_str() || !std::isfinite(number)) return;
    // No scale is known here, so only negative values are corrected; visibleRange() does the rest
    // when the view is used.
    if (key == "ViewStart") view.viewStart = std::max(number, 0.0f);
    else if (key == "ViewBeats") view.viewBeats = std::max(number, 0.0f);
    else if (key == "Snap" && number >= 0.0f && number <= static_cast<float>(SnapChoice::Off))
        view.snap = static_cast<SnapChoice>(static_cast<int>(number));
    else if (key == "PlotHeight") view.plots.height = std::clamp(number, PlotView::MinHeight, PlotView::MaxHeight);
    else if (key == "FollowTimeline") view.plots.followTimeline = number != 0.0f;
}

}  // namespace velloran
