/*
 * Pins down the timeline's arithmetic on plain numbers, with no window or mouse involved. Pixel
 * movement is summed in a drag, turned into beats through a TimelineGeometry (left edge, width,
 * beats on the scale, optional zoomed view), applied to the span the drag began with, then
 * truncated and normalised to fit the scale. The remaining tests cover the opposite trip from a
 * click to a beat, the grid lines, the progress bar and the writing of a span into an event. Many
 * cases sit on edges: empty scales, zero widths, reversed spans and non-finite beats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/TimelineLayout.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

TEST(TimelineNormalise, KeepsTheSpanInsideTheScaleWithItsLength) {
    struct Case {
        const char* name;
        BeatSpan in;
        float timelineMax;
        BeatSpan expected;
    };
    // Swapping comes before shifting: 120..95 becomes 95..120, is 20 past the end of 100, and so
    // lands on 75..100. The length outranks the scale's end, so -10..150 keeps its 160 beats and
    // runs on to 160.
    const Case cases[] = {
        {"inside stays", {10, 20}, 100, {10, 20}},
        {"reversed ends swap", {30, 20}, 100, {20, 30}},
        {"past the end shifts left", {90, 110}, 100, {80, 100}},
        {"before 0 shifts right", {-5, 15}, 100, {0, 20}},
        {"reversed and past the end", {120, 95}, 100, {75, 100}},
        {"longer than the scale starts at 0", {-10, 150}, 100, {0, 160}},
        {"exactly at both edges stays", {0, 100}, 100, {0, 100}},
        {"empty scale pins a short span at 0", {3, 7}, 0, {0, 4}},
    };
    for (const Case& c : cases) {
        const BeatSpan got = normaliseSpan(c.in, c.timelineMax);
        EXPECT_EQ(got.start, c.expected.start) << c.name;
        EXPECT_EQ(got.end, c.expected.end) << c.name;
    }
}

// A view where one pixel is 0.1 beat: W = 1000 pixels over 100 beats.
constexpr TimelineGeometry tenthBeatPerPixel{50.0f, 1000.0f, 100.0f};

// Drags `part` of `origin` by `pixelsPerFrame` for `frames` frames; returns the span after each.
std::vector<BeatSpan> dragFrames(BeatSpan origin, DragPart part, float pixelsPerFrame, int frames,
                                 const TimelineGeometry& geometry = tenthBeatPerPixel) {
    // One SpanDrag lives through all the frames, so the pixels add up and each span is worked out
    // from `origin`, not from the previous frame's result.
    SpanDrag drag(origin, part);
    std::vector<BeatSpan> spans;
    for (int i = 0; i < frames; ++i) {
        drag.addPixels(pixelsPerFrame);
        spans.push_back(drag.span(geometry));
    }
    return spans;
}

TEST(TimelineDrag, SlowDragsAddUpToWholeBeatsInBothDirections) {
    struct Case {
        const char* name;
        DragPart part;
        float pixelsPerFrame;  // 3 pixels = 0.3 beat per frame, below one beat each frame
        BeatSpan expectedAfter100Frames;
    };
    // At 0.1 beat a pixel, 100 frames of 3 pixels make 30 beats, and 100 frames of -1 pixel make
    // -10.
    const Case cases[] = {
        {"bar right", DragPart::Bar, 3.0f, {50, 70}},
        {"bar left", DragPart::Bar, -3.0f, {0, 20}},              // -10..10 stops at 0 with its length
        {"start handle right", DragPart::Start, 3.0f, {40, 50}},  // passes the end at 50 and swaps
        {"end handle right", DragPart::End, 3.0f, {20, 70}},
        {"end handle left", DragPart::End, -1.0f, {20, 30}},
        {"start handle left", DragPart::Start, -1.0f, {10, 40}},
    };
    for (const Case& c : cases) {
        const auto spans = dragFrames({20, 40}, c.part, c.pixelsPerFrame, 100);
        EXPECT_EQ(spans.back(), c.expectedAfter100Frames)
            << c.name << ": got " << spans.back().start << ".." << spans.back().end;
    }
}

// Begin, move, end: the release ends the drag once, and a new press starts afresh.
TEST(TimelineDrag, AReleaseEndsTheDragOnce) {
    const TimelineGeometry g{0, 640, 64};  // 10 pixels a beat
    // Only the address of this int matters: it stands for the dragged event, and `holds` must
    // match both the id and the pointer.
    int event = 0;
    TimelineDrag drag;
    EXPECT_FALSE(drag.end()) << "no drag to end";
    drag.begin(7, &event, {4, 8}, DragPart::Bar);
    EXPECT_TRUE(drag.holds(7, &event));
    EXPECT_FALSE(drag.holds(8, &event));
    // Two moves of 15 pixels make 30, or 3 beats, taking 4..8 to 7..11. Truncating each move by
    // itself would lose half a beat twice and give 6..10.
    drag.move(15);
    drag.move(15);
    EXPECT_EQ(drag.drag.span(g), (BeatSpan{7, 11}));
    EXPECT_TRUE(drag.end());
    EXPECT_FALSE(drag.end()) << "ended once";
    EXPECT_FALSE(drag.holds(7, &event));
    // Put in after the release, so that only the next `begin` can clear it.
    drag.carried.push_back({nullptr, {1, 2}});
    drag.begin(8, &event, {0, 4}, DragPart::End);
    EXPECT_TRUE(drag.carried.empty()) << "a new drag carries nothing of the last";
    EXPECT_EQ(drag.drag.pixels(), 0.0f);
}

TEST(TimelineDrag, ASlowRightDragMovesOnceAWholeBeatIsCovered) {
    const auto spans = dragFrames({20, 40}, DragPart::Bar, 3.0f, 10);
    // 0.3 beat per frame: frames 1-3 cover less than a beat, frame 4 covers 1.2 beats.
    EXPECT_EQ(spans[2], (BeatSpan{20, 40}));
    EXPECT_EQ(spans[3], (BeatSpan{21, 41}));
    EXPECT_EQ(spans[9], (BeatSpan{23, 43}));
}

TEST(TimelineDrag, ASlowLeftDragFollowsTheMouseWithoutRunningAway) {
    // After four frames the mouse is 1.2 beats left: 18.8 and 38.8 truncate to 18 and 38.
    // Truncating a stored span again each frame would already have reached 16.
    const auto spans = dragFrames({20, 40}, DragPart::Bar, -3.0f, 10);
    // Truncation toward zero stores the beat the mouse is over, not one beat per frame.
    EXPECT_EQ(spans[0], (BeatSpan{19, 39}));
    EXPECT_EQ(spans[3], (BeatSpan{18, 38}));
    EXPECT_EQ(spans[9], (BeatSpan{17, 37}));
}

TEST(TimelineDrag, AHandleDraggedPastTheOtherSwapsAndKeepsFollowing) {
    // Five beats a frame: the start meets the end at 40 after four frames, leaving a span of no
    // length. One frame later it is at 45, so the fixed end 40 becomes the start.
    const auto spans = dragFrames({20, 40}, DragPart::Start, 50.0f, 6);
    EXPECT_EQ(spans[1], (BeatSpan{30, 40}));
    EXPECT_EQ(spans[3], (BeatSpan{40, 40}));
    EXPECT_EQ(spans[4], (BeatSpan{40, 45}));
    EXPECT_EQ(spans[5], (BeatSpan{40, 50}));

    const auto back = dragFrames({20, 40}, DragPart::End, -100.0f, 3);
    EXPECT_EQ(back[2], (BeatSpan{10, 20}));
}

TEST(TimelineDrag, ABarDraggedPastEitherEdgeStopsThereWithItsLength) {
    // Ten frames of 200 pixels ask for 200 beats, far past the edge, yet the bar keeps its 20
    // beats.
    EXPECT_EQ(dragFrames({20, 40}, DragPart::Bar, 200.0f, 10).back(), (BeatSpan{80, 100}));
    EXPECT_EQ(dragFrames({20, 40}, DragPart::Bar, -200.0f, 10).back(), (BeatSpan{0, 20}));
}

TEST(TimelineDrag, AnEmptyScaleNeverWritesNonFiniteBeats) {
    // With no width a pixel has no length in beats, so the drag leaves the span alone and every
    // beat is placed at the left edge.
    const TimelineGeometry collapsed{0.0f, 0.0f, 100.0f};
    const BeatSpan span = dragFrames({20, 40}, DragPart::Bar, 30.0f, 3, collapsed).back();
    EXPECT_EQ(span, (BeatSpan{20, 40}));
    EXPECT_EQ(collapsed.xOfBeat(50.0f), 0.0f);
    EXPECT_EQ((TimelineGeometry{10.0f, 500.0f, 0.0f}).xOfBeat(50.0f), 10.0f);
}

TEST(TimelineGeometry, PlacesBeatsAcrossColumnOne) {
    EXPECT_FLOAT_EQ(tenthBeatPerPixel.xOfBeat(0.0f), 50.0f);
    // 50 + 25 / 100 * 1000 = 300. The left edge counts for positions only; `beatsOfPixels`
    // converts a distance and ignores it.
    EXPECT_FLOAT_EQ(tenthBeatPerPixel.xOfBeat(25.0f), 300.0f);
    EXPECT_FLOAT_EQ(tenthBeatPerPixel.xOfBeat(100.0f), 1050.0f);
    EXPECT_FLOAT_EQ(tenthBeatPerPixel.beatsOfPixels(-30.0f), -3.0f);
    EXPECT_EQ(timelineMaxOf(64.0f, 1000.0f), 64.0f);
    // Zero is a valid, empty scale and is kept; only the negative end beat gets a fallback derived
    // from the width.
    EXPECT_EQ(timelineMaxOf(0.0f, 1000.0f), 0.0f);
    EXPECT_EQ(timelineMaxOf(-1.0f, 1000.0f), 850.0f);
}

TEST(TimelineGeometry, NameColumnReturnsTo15PercentFromHalfway) {
    EXPECT_EQ(nameColumnOffset(470.0f, 1000.0f), 470.0f);
    // The reset already applies at 480, a little short of the exact half of 1000.
    EXPECT_EQ(nameColumnOffset(480.0f, 1000.0f), 150.0f);
    EXPECT_EQ(nameColumnOffset(900.0f, 1000.0f), 150.0f);
}

TEST(TimelineSeek, AClickSeeksTheBeatTheScaleShowsThere) {
    struct Case {
        const char* name;
        float mouseX;
        float viewStart, viewBeats;
        float expectedBeat;
    };
    // Column 1 from x 300, 800 wide, over beats 0..480 (or the zoomed part of them).
    const Case cases[] = {
        {"left end of the beats", 300.0f, 0, 0, 0.0f},
        {"middle", 700.0f, 0, 0, 240.0f},
        {"right end", 1100.0f, 0, 0, 480.0f},
        {"over the names clamps to 0", 150.0f, 0, 0, 0.0f},
        {"past the right clamps to the scale's end", 1500.0f, 0, 0, 480.0f},
        {"zoomed: the beats in view", 700.0f, 100, 80, 140.0f},
    };
    for (const Case& c : cases) {
        // A `viewBeats` of 0 shows the whole scale. Zoomed, x 700 is halfway across the 800
        // pixels, so the beat is 100 + 0.5 * 80 = 140.
        const TimelineGeometry g{300.0f, 800.0f, 480.0f, c.viewStart, c.viewBeats};
        EXPECT_FLOAT_EQ(seekBeatOfClick(c.mouseX, g), c.expectedBeat) << c.name;
    }
    EXPECT_EQ(seekBeatOfClick(700.0f, TimelineGeometry{300.0f, 0.0f, 480.0f}), 0.0f) << "no room for beats";
    EXPECT_EQ(seekBeatOfClick(700.0f, TimelineGeometry{300.0f, 800.0f, 0.0f}), 0.0f) << "empty scale";
}

TEST(TimelineGrid, OneLinePerSixteenBeats) {
    struct Case {
        float endBeat;
        int expected;
    };
    // Only whole groups of 16 count, so 63.9 gives 3. Huge, infinite and NaN ends need handling
    // before the conversion to int, which C++ leaves undefined for values that don't fit.
    const Case cases[] = {{0, 0},
                          {15.9f, 0},
                          {16, 1},
                          {63.9f, 3},
                          {480, 30},
                          {-32, 0},
                          {1e12f, MaxGridLines},
                          {std::numeric_limits<float>::infinity(), MaxGridLines},
                          {std::nanf(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(gridLineCount(c.endBeat), c.expected) << "end beat " << c.endBeat;
}

TEST(TimelineProgress, MarkerAndBarAtTheEdges) {
    // The marker is hidden exactly at both ends, while the bar below still counts as split at beat
    // 64.
    EXPECT_FALSE(showsBeatMarker(0.0f, 64.0f));
    EXPECT_FALSE(showsBeatMarker(64.0f, 64.0f));
    EXPECT_TRUE(showsBeatMarker(32.0f, 64.0f));

    struct Case {
        const char* name;
        float beat;
        ProgressFill expected;
    };
    const Case cases[] = {
        {"before the start is idle", -1.0f, {0.0f, false}},
        {"at 0 is idle", 0.0f, {0.0f, false}},
        {"halfway splits", 32.0f, {0.5f, true}},
        {"at the end splits at the right edge", 64.0f, {1.0f, true}},
        {"past the end runs", 65.0f, {1.0f, false}},
    };
    for (const Case& c : cases) {
        const ProgressFill got = progressOf(c.beat, 64.0f);
        EXPECT_EQ(got.running, c.expected.running) << c.name;
        EXPECT_EQ(got.split, c.expected.split) << c.name;
    }
}

TEST(TimelineEventSpan, WritesOnlyChangedBeats) {
    Event event;
    event.startBeat = 4;
    event.endBeat = 8;
    // The result tells whether anything was written, so an equal span must return false.
    EXPECT_FALSE(applyEventSpan(event, {4, 8}));
    EXPECT_TRUE(applyEventSpan(event, {5, 9}));
    EXPECT_EQ(event.startBeat, 5.0f);
    EXPECT_EQ(event.endBeat, 9.0f);
}

}  // namespace
}  // namespace velloran
