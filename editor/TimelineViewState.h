#pragma once
// What the timeline remembers about how it is looked at, free of the UI library: the part of
// the scale in view (zoom and horizontal scroll), the snap step of drags, the beat ruler's
// ticks and labels, and the lines the UI settings file keeps of it. None of it belongs to the
// project: it is saved with the window layout, never in a project file.
//
//   BeatRange / visibleRange   the beats in view, kept inside the scale
//   zoomView / scrollView      Ctrl+wheel about a beat, Shift+wheel and the scrollbar
//   fitView                    "Fit": the whole scale again
//   SnapChoice                 1, 1/2, 1/4, 1/8 beat or off
//   rulerTicks / rulerLabels   the ruler's marks at a spacing that stays readable
//   viewSettingsText / readViewSetting   the settings file's lines

#include <string>
#include <string_view>
#include <vector>

namespace velloran {

// Beats from `start`, `beats` long.
struct BeatRange {
    float start = 0.0f;
    float beats = 0.0f;
    float end() const { return start + beats; }
};

// The snap choice beside the ruler. A drag stores its beats truncated toward zero to the step.
enum class SnapChoice : int { Beat = 0, Half = 1, Quarter = 2, Eighth = 3, Off = 4 };
inline constexpr SnapChoice SnapChoices[] = {SnapChoice::Beat, SnapChoice::Half, SnapChoice::Quarter,
                                             SnapChoice::Eighth, SnapChoice::Off};
// "1 beat", "1/2 beat", "1/4 beat", "1/8 beat", "Off".
const char* snapLabel(SnapChoice choice);
// 1, 0.5, 0.25, 0.125, and 0 for off.
float snapStep(SnapChoice choice);

// The Event Manager's curve plots: their height, and whether they show the timeline's beats in
// view instead of the event's span.
struct PlotView {
    static constexpr float DefaultHeight = 64.0f;
    static constexpr float MinHeight = 32.0f;
    static constexpr float MaxHeight = 1024.0f;
    float height = DefaultHeight;
    bool followTimeline = true;
    float grabbedHeight = 0.0f;  // the height when the edge was taken (not saved)
};

struct TimelineViewState {
    // The fewest beats the view zooms in to.
    static constexpr float MinViewBeats = 0.5f;

    float viewStart = 0.0f;  // beat at the left edge
    float viewBeats = 0.0f;  // beats across the view; 0: the whole scale (the default)
    SnapChoice snap = SnapChoice::Beat;
    PlotView plots;

    // What the timeline drew in its last frame, for the plots that follow it, and the mouse's
    // gestures in progress. Not saved.
    BeatRange shown;
    bool shownZoomed = false;       // `shown` is a zoom, not the whole scale
    bool scrubbing = false;         // the ruler holds the mouse
    bool resumeAfterScrub = false;  // playback ran when the scrub began
    bool rectangleActive = false;   // a press on the empty rows, maybe growing into a rectangle
    float rectangleFromX = 0.0f, rectangleFromY = 0.0f;
    float thumbGrab = 0.0f;  // where the scrollbar's thumb was taken, from its left
};

// The beats in view on a scale of `timelineMax`: the whole scale when not zoomed in (or when
// the zoom would show at least all of it), else `viewBeats` from `viewStart`, moved inside the
// scale. Values that are not numbers count as not zoomed.
BeatRange visibleRange(const TimelineViewState& view, float timelineMax);
// Multiplies the beats in view by `factor` (below 1 zooms in), keeping `anchorBeat` at the same
// fraction `anchorFraction` (0 left edge, 1 right edge) of the width where the scale allows.
void zoomView(TimelineViewState& view, float timelineMax, float anchorBeat, float anchorFraction, float factor);
// Moves the view by `beats` (negative: to the left), within the scale.
void scrollView(TimelineViewState& view, float timelineMax, float beats);
// Shows `start` at the left edge, within the scale (the scrollbar).
void scrollViewTo(TimelineViewState& view, float timelineMax, float start);
// The whole scale, beat 0 to the end beat.
void fitView(TimelineViewState& view);

// The ruler. Labels are at least `MinLabelSpacing` pixels apart, at a step of 1/8 beat times a
// power of two; ticks subdivide the label step down to `MinTickSpacing` pixels. A bar is four
// beats: bar lines get the long ticks.
inline constexpr float MinLabelSpacing = 64.0f;
inline constexpr float MinTickSpacing = 8.0f;
inline constexpr float BeatsPerBar = 4.0f;

// Beats between labels for `beats` shown across `width` pixels.
float rulerLabelStep(float beats, float width);
// Beats between ticks.
float rulerTickStep(float beats, float width);

struct RulerTick {
    float beat = 0.0f;
    bool labelled = false;  // carries a label (a long tick)
    bool bar = false;       // on a bar line
};
std::vector<RulerTick> rulerTicks(BeatRange range, float width);

struct RulerLabel {
    float beat = 0.0f;
    std::string text;
};
std::vector<RulerLabel> rulerLabels(BeatRange range, float width);
// A beat as the ruler writes it: the shortest exact form ("16", "16.5", "16.125").
std::string beatLabel(float beat);

// The settings file's lines: "Key=value" each, ending in a line feed.
std::string viewSettingsText(const TimelineViewState& view);
// Reads one line back; unknown keys and unreadable values are ignored (the default stays).
void readViewSetting(TimelineViewState& view, std::string_view line);

}  // namespace velloran
