// The timeline's view and selection arithmetic without a window: snapping, moving a selection,
// zoom and scroll, the ruler's spacing, the settings file's lines, and deleting a selection.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/TimelineLayout.h"
#include "editor/TimelineSelection.h"
#include "editor/TimelineViewState.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/EditHistory.h"
#include "project/ProjectEdits.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {
namespace {

// One pixel is 0.01 beat: 1000 pixels over 10 beats from beat 20 of a 100-beat scale.
constexpr TimelineGeometry zoomedIn{0.0f, 1000.0f, 100.0f, 20.0f, 10.0f};

// Drags a span by pixels on a scale where 100 pixels are one beat. The moved start is cut to the
// grid and the end follows at the old distance. Grid values are exact binary fractions, so they
// can be compared for equality.
TEST(TimelineSnap, EachChoiceStoresExactMultiplesTruncatedTowardZero) {
    struct Case {
        SnapChoice choice;
        float pixels;  // the bar of 20..24 dragged right
        BeatSpan expected;
    };
    // The rows without a sum of their own: 163 pixels give 21.63, cut to 21.5 for halves; 180 give
    // 21.8, cut to 21.75 for quarters; 140 give 21.4, cut to 21.375 for eighths.
    const Case cases[] = {
        {SnapChoice::Beat, 137, {21, 25}},  // 21.37 -> 21: the whole-beat truncation
        {SnapChoice::Half, 137, {21, 25}},  // 21.37 -> 21.0
        {SnapChoice::Half, 163, {21.5f, 25.5f}},
        {SnapChoice::Quarter, 163, {21.5f, 25.5f}},  // 21.63 -> 21.5
        {SnapChoice::Quarter, 180, {21.75f, 25.75f}},
        {SnapChoice::Eighth, 137, {21.25f, 25.25f}},  // 21.37 -> 21.25
        {SnapChoice::Eighth, 140, {21.375f, 25.375f}},
        {SnapChoice::Beat, -37, {19, 23}},  // 19.63 -> 19: truncation, not rounding
    };
    for (const Case& c : cases) {
        // A new drag for each case, so no pixels carry over from the one before.
        SpanDrag drag({20, 24}, DragPart::Bar);
        drag.addPixels(c.pixels);
        EXPECT_EQ(drag.span(zoomedIn, snapStep(c.choice)), c.expected)
            << snapLabel(c.choice) << " by " << c.pixels << " pixels";
    }
    // Off, or Alt held: the beat under the mouse as it is.
    SpanDrag free({20, 24}, DragPart::Start);
    free.addPixels(137);
    // Compared with a float tolerance, since 21.37 has no exact binary form. Only the start was
    // taken hold of, so the end stays at exactly 24.
    EXPECT_FLOAT_EQ(free.span(zoomedIn, snapStep(SnapChoice::Off)).start, 21.37f);
    EXPECT_EQ(free.span(zoomedIn, snapStep(SnapChoice::Off)).end, 24.0f);
}

TEST(TimelineSelectionMove, MovesEveryEventByTheHeldOnesSnappedAmountAndStopsThemTogether) {
    const std::vector<BeatSpan> origins{{10, 20}, {30.5f, 32}, {90, 95}};
    // The held event (the second) lands on the grid; the others keep their distance to it.
    const auto moved = moveTogether(origins, 1, 2.3f, 100, 1.0f);
    // 30.5 + 2.3 = 32.8 is cut to 32, a move of 1.5 beats. The others take that 1.5 even though it
    // leaves them off the grid, as 10 to 11.5 shows.
    EXPECT_EQ(moved[1], (BeatSpan{32, 33.5f}));
    EXPECT_EQ(moved[0], (BeatSpan{11.5f, 21.5f}));
    EXPECT_EQ(moved[2], (BeatSpan{91.5f, 96.5f}));
    // Far right: the last one stops at the end beat, and so do the others with it.
    const auto right = moveTogether(origins, 0, 40, 100, 1.0f);
    // The event that ends at 95 has 5 beats left before 100, so the 40 asked for shrinks to 5 for
    // all of them.
    EXPECT_EQ(right[2], (BeatSpan{95, 100}));
    EXPECT_EQ(right[0], (BeatSpan{15, 25}));
    // Far left: the first one stops at 0.
    EXPECT_EQ(moveTogether(origins, 2, -50, 100, 0.0f)[0], (BeatSpan{0, 10}));
    // The first event can go back only 10 beats before reaching 0, so the held one moves from 90
    // to 80 and not to 40. A step of 0 leaves the move unsnapped.
    EXPECT_EQ(moveTogether(origins, 2, -50, 100, 0.0f)[2], (BeatSpan{80, 85}));
}

TEST(TimelineView, ZoomKeepsTheAnchorBeatAndStaysInsideTheScale) {
    TimelineViewState view;
    EXPECT_EQ(visibleRange(view, 64).start, 0.0f);
    EXPECT_EQ(visibleRange(view, 64).beats, 64.0f) << "the whole span by default";

    // 64 * 0.25 leaves 16 beats. Three quarters of them, 12, lie left of the anchor, so the view
    // starts at 40 - 12 = 28.
    zoomView(view, 64, 40, 0.75f, 0.25f);  // beat 40 at three quarters of the width
    BeatRange range = visibleRange(view, 64);
    EXPECT_FLOAT_EQ(range.beats, 16);
    EXPECT_FLOAT_EQ(range.start + 0.75f * range.beats, 40) << "the beat under the mouse stays";

    // 16 beats become 8, and the anchor at nine tenths would start the view at 64 - 7.2 = 56.8 and
    // end it at 64.8. It is pulled back to 56 to 64, so the limit wins over keeping the anchor in
    // place.
    zoomView(view, 64, 64, 0.9f, 0.5f);  // would put 0.8 beat past the end
    range = visibleRange(view, 64);
    EXPECT_FLOAT_EQ(range.end(), 64);

    // Scrolling stops at either end and keeps the number of beats shown.
    scrollView(view, 64, -1000);
    EXPECT_EQ(visibleRange(view, 64).start, 0.0f);
    scrollView(view, 64, 1000);
    EXPECT_FLOAT_EQ(visibleRange(view, 64).end(), 64);

    // Forty halvings would leave next to nothing, so the zoom has to stop at the smallest view.
    for (int i = 0; i < 40; ++i) zoomView(view, 64, 10, 0.5f, 0.5f);
    EXPECT_EQ(visibleRange(view, 64).beats, TimelineViewState::MinViewBeats);
    for (int i = 0; i < 40; ++i) zoomView(view, 64, 10, 0.5f, 2.0f);
    // The whole span is kept as 0 and not as 64, so the view goes on showing everything when the
    // end beat changes.
    EXPECT_EQ(view.viewBeats, 0.0f) << "zoomed out all the way is the whole span again";

    zoomView(view, 64, 10, 0.5f, 0.5f);
    fitView(view);
    EXPECT_EQ(visibleRange(view, 64).beats, 64.0f);
    view.viewStart = 50;
    view.viewBeats = 8;
    // The 8 beats still fit into 32, so only the start moves, from 50 to 32 - 8 = 24. On a scale
    // of 4 beats they no longer fit, and the length gives way.
    EXPECT_EQ(visibleRange(view, 32).start, 24.0f) << "a shorter end beat pulls the view back inside";
    EXPECT_EQ(visibleRange(view, 4).beats, 4.0f) << "a zoom wider than the scale shows the scale";
}

TEST(TimelineRuler, LabelsStayReadableAtEveryZoom) {
    for (float beats : {0.5f, 1.0f, 3.0f, 16.0f, 64.0f, 480.0f, 5000.0f, 100000.0f}) {
        for (float width : {200.0f, 1100.0f, 3000.0f}) {
            const auto labels = rulerLabels({0.0f, beats}, width);
            ASSERT_GE(labels.size(), 1u) << beats << " beats over " << width;
            // One more than the number of gaps that fit, as there can be a label at both ends.
            EXPECT_LE(labels.size(), static_cast<std::size_t>(width / MinLabelSpacing) + 1);
            if (labels.size() > 1) {
                const float pixels = (labels[1].beat - labels[0].beat) * width / beats;
                EXPECT_GE(pixels, MinLabelSpacing) << beats << " beats over " << width;
                // An eighth of a beat is the finest spacing and is left out of the upper limit:
                // half a beat over 3000 pixels puts eighths 750 pixels apart with nothing finer to
                // choose. For coarser spacings, a gap of twice the minimum would mean the next
                // finer one had fitted too.
                if (labels[1].beat - labels[0].beat > 0.125f)
                    EXPECT_LT(pixels, 2 * MinLabelSpacing + 1) << "no coarser than needed";
            }
        }
    }
    EXPECT_EQ(beatLabel(16), "16");
    EXPECT_EQ(beatLabel(16.5f), "16.5");
    EXPECT_EQ(beatLabel(16.125f), "16.125");
    const auto ticks = rulerTicks({0, 8}, 1000);
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(ticks.front().bar);
    // A bar is four beats here, and both ends of the range count, so 8 beats hold three bar lines.
    EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return t.bar; }), 3) << "0, 4, 8";
}

TEST(TimelineSettings, TheViewComesBackFromItsLinesAndBadLinesKeepDefaults) {
    TimelineViewState view;
    // The values differ from the defaults checked further down, so a setting that was not read
    // back would show.
    view.viewStart = 12.5f;
    view.viewBeats = 7.25f;
    view.snap = SnapChoice::Eighth;
    view.plots.height = 150;
    view.plots.followTimeline = false;
    TimelineViewState back;
    const std::string text = viewSettingsText(view);
    // Passes on each line without its newline. The search needs a newline to go on, so each line
    // of the text has to end with one to be read.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        readViewSetting(back, std::string_view(text).substr(at, end - at));
    EXPECT_EQ(back.viewStart, 12.5f);
    EXPECT_EQ(back.viewBeats, 7.25f);
    EXPECT_EQ(back.snap, SnapChoice::Eighth);
    EXPECT_EQ(back.plots.height, 150.0f);
    EXPECT_FALSE(back.plots.followTimeline);

    TimelineViewState defaults;
    // One line for each way to fail: a choice past either end of the enum, a number that is not
    // finite, text for a number, an unknown key, and a key without a value. Each must leave its
    // field as it was.
    for (const char* line : {"Snap=9", "Snap=-1", "ViewBeats=nan", "PlotHeight=abc", "Unknown=3", "ViewStart"})
        readViewSetting(defaults, line);
    EXPECT_EQ(defaults.snap, SnapChoice::Beat);
    EXPECT_EQ(defaults.viewBeats, 0.0f);
    EXPECT_EQ(defaults.plots.height, PlotView::DefaultHeight);
    // A readable number that is too small is raised to the minimum instead of being refused.
    readViewSetting(defaults, "PlotHeight=1");
    EXPECT_EQ(defaults.plots.height, PlotView::MinHeight);
}

TEST(TimelineSelection, ClicksAndRectangles) {
    Event a, b, c;
    EventSelection selection;
    clickSelect(selection, &a, false);
    clickSelect(selection, &b, true);
    EXPECT_EQ(selection, (EventSelection{&a, &b}));
    // Keeping the selection here is what lets a press on one of several selected events begin a
    // move of them all.
    clickSelect(selection, &a, false);
    EXPECT_EQ(selection, (EventSelection{&a, &b})) << "a plain click on a selected event keeps the selection";
    clickSelect(selection, &a, true);
    EXPECT_EQ(selection, (EventSelection{&b})) << "Ctrl+click takes it out";
    clickSelect(selection, &c, false);
    EXPECT_EQ(selection, (EventSelection{&c}));

    // Beat 0 at x 0, ten pixels a beat; a row's shape reaches 6 pixels past either end.
    const TimelineGeometry g{0.0f, 1000.0f, 100.0f};
    struct Case {
        const char* name;
        ScreenRect rect;
        bool touches;
    };
    // The row lies at y 100 and its bar of beats 10 to 20 runs from x 100 to 200, with the handles
    // reaching out to 94 and 206. A rectangle from 95 to 96 therefore touches the start handle,
    // while one ending at 93 misses it by a pixel. The second case has its corners swapped, so
    // they must be put in order before comparing.
    const Case cases[] = {
        {"over the bar", {150, 105, 160, 108}, true},
        {"drawn right to left, bottom to top", {160, 108, 150, 105}, true},
        {"around the start handle", {95, 100, 96, 101}, true},
        {"left of the start handle", {80, 100, 93, 110}, false},
        {"above the row", {150, 80, 160, 99}, false},
        {"below the row", {150, 113, 160, 130}, false},
        {"covering the row", {0, 0, 1000, 1000}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(rectangleTouchesRow(c.rect, g, {10, 20}, 100), c.touches) << c.name;
}

TEST(TimelineSelection, DeletingItClearsTheReferencesAndIsOneHistoryEntry) {
    Demo demo;
    for (const char* name : {"a", "b", "c", "d"})
        demo.events.push_back(std::make_unique<Event>(name, static_cast<Effect*>(nullptr), 0.0f, 8.0f));
    Event* a = demo.events[0].get();
    Event* c = demo.events[2].get();
    demo.eventGroups.push_back(std::make_unique<EventGroup>("g", std::vector<Event*>{a, demo.events[1].get(), c}));
    demo.cameraControlEvent = c;
    shell().loopEvent = a;

    EditHistory history;
    setProjectEditRecorder(&history);
    // Listed in the opposite order to the demo's, so the delete cannot rely on the selection being
    // sorted.
    EventSelection selection{c, a};
    // The delete changes the event list, the group, the camera control event and the loop event.
    // Between beginGesture and endGesture these are gathered into one entry.
    history.beginGesture();
    EXPECT_EQ(deleteSelectedEvents(demo, selection), 2);
    history.endGesture(demo);

    EXPECT_TRUE(selection.empty());
    ASSERT_EQ(demo.events.size(), 2u);
    EXPECT_EQ(demo.events[0]->name, "b");
    EXPECT_EQ(demo.events[1]->name, "d");
    EXPECT_EQ(demo.eventGroups[0]->events, (std::vector<Event*>{demo.events[0].get()}));
    EXPECT_EQ(demo.cameraControlEvent, nullptr);
    EXPECT_EQ(shell().loopEvent, nullptr);
    EXPECT_EQ(history.undoCount(), 1u);

    ASSERT_TRUE(history.undo(demo));
    ASSERT_EQ(demo.events.size(), 4u);
    // The same objects return to their old places, 0 and 2, so the pointers taken before the
    // delete are good again.
    EXPECT_EQ(demo.events[0].get(), a);
    EXPECT_EQ(demo.events[2].get(), c);
    EXPECT_EQ(demo.eventGroups[0]->events.size(), 3u);
    EXPECT_EQ(demo.cameraControlEvent, c);
    // The loop event is kept in the shell and not in the demo, yet undoing has to restore it as
    // well.
    EXPECT_EQ(shell().loopEvent, a);
    // The history and the demo are local to this test, while the recorder and the shell outlive
    // it. Both pointers have to be cleared before the locals are destroyed.
    setProjectEditRecorder(nullptr);
    shell().loopEvent = nullptr;
}

}  // namespace
}  // namespace velloran
