// The Event Manager's commands without a window: keyframe tools, the tables' list operations,
// the plot's point picking and dragging, CSV files, group membership and overrides, camera
// recording.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/ControlPointEditing.h"
#include "editor/CurveCsv.h"
#include "editor/EventCommands.h"
#include "editor/NumberChecks.h"
#include "render/UniformDef.h"
#include "tests/editor/ControlPointLists.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

using test::beatsOf;
using test::listOf;

// ---- number fields ----

// An event's beats after a finished edit of one of its fields, from 24 to 48 before the edit.
TEST(NumberChecks, AnEventsEndStaysAfterItsStart) {
    const float inf = INFINITY;
    struct Case {
        const char* name;
        bool sample;  // an audio sample event, always one beat long
        EventSpanField edited;
        float start, end;          // as typed
        float keptStart, keptEnd;  // as corrected
        bool corrected;
    } cases[] = {
        {"end as typed", false, EventSpanField::End, 24, 40, 24, 40, false},
        {"end before start", false, EventSpanField::End, 24, -20, 24, 24, true},
        {"start past end", false, EventSpanField::Start, 100, 48, 100, 124, true},
        {"start below 0", false, EventSpanField::Start, -10, 48, 0, 48, true},
        {"negative length", false, EventSpanField::Length, 24, 19, 24, 24, true},
        {"infinite end", false, EventSpanField::End, 24, inf, 24, 48, true},
        {"sample start below 0", true, EventSpanField::Start, -3, -2, 0, 1, true},
    };
    // The event is built with the typed beats, while 24 and 48 are passed as the beats before the
    // edit. A start moved past the end keeps the old length: 100 + (48 - 24) = 124. An end before
    // the start is raised to the start, a start below 0 becomes 0, and an infinite end goes back
    // to 48.
    for (const Case& c : cases) {
        Event event("cube", static_cast<Effect*>(nullptr), c.start, c.end);
        // The type is set after construction so that the one-beat rule applies: a start of -3
        // becomes 0 and the end follows to 1.
        if (c.sample) event.type = EventType::AudioSample;
        const std::string message = correctEventSpan(event, c.edited, 24, 48);
        EXPECT_EQ(event.startBeat, c.keptStart) << c.name;
        EXPECT_EQ(event.endBeat, c.keptEnd) << c.name;
        // An empty message means that nothing was corrected, so the message doubles as the result
        // flag.
        EXPECT_EQ(!message.empty(), c.corrected) << c.name << ": " << message;
        if (c.corrected) EXPECT_NE(message.find("event \"cube\""), std::string::npos) << c.name << ": " << message;
    }
    // The refuse functions take the typed value, the value before the edit and the field's label.
    // They return nothing when the typed value may stay, otherwise the earlier value and a
    // message.
    EXPECT_FALSE(refuseNotPositive(120, 130, "BPM"));
    EXPECT_EQ(refuseNotPositive(0, 130, "BPM")->value, 130);
    // NaN compares false with every number, so a test for "at or below 0" alone would let it pass.
    EXPECT_EQ(refuseNotPositive(NAN, 130, "BPM")->message, "BPM must be a finite number: kept 130.000");
    EXPECT_EQ(refuseNonFinite(-inf, -1, "Cue")->value, -1);
    // This check asks only for a finite number, so a negative cue is accepted.
    EXPECT_FALSE(refuseNonFinite(-5, -1, "Cue"));
    // The tempo fields keep to what a saved project can be loaded back with.
    EXPECT_EQ(refuseBadBpm(1e-45f, 130, "BPM")->message, "BPM must lie within 0.01 to 100000: kept 130.000");
    // The lower limit itself is accepted.
    EXPECT_FALSE(refuseBadBpm(0.01f, 130, "BPM"));
    EXPECT_EQ(refuseBadEndBeat(0, 64, "End beat")->value, 64);
    // 3.4e38 is still a finite float, so it is refused for its size and not by a test for
    // infinity.
    EXPECT_EQ(refuseBadEndBeat(3.4e38f, 64, "End beat")->value, 64);
    EXPECT_FALSE(refuseBadEndBeat(1e7f, 64, "End beat"));
    EXPECT_EQ(refuseBadBeatOffset(-3.4e38f, 0.5f, "Beat offset")->value, 0.5f);
    // A beat offset may be negative. It is only the size that is limited.
    EXPECT_FALSE(refuseBadBeatOffset(-2.0f, 0.5f, "Beat offset"));
}

// ---- keyframe tools ----

TEST(KeyframeTools, EditTheMarkedPointsAroundTheCurrentBeat) {
    // Beats in these cases are relative to the event's start. The meaning of destination depends
    // on the tool: a target beat for move, an amount for shift, and nothing for delete and level.
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> points;
        float rel;
        float destination;
        bool (*tool)(ControlPointList&, float, float);
        bool changed;
        std::vector<float> beats;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case. They
    // also give the tools one signature by ignoring the argument that delete and level do not
    // take.
    auto del = [](ControlPointList& l, float rel, float) { return deleteKeyframe(l, rel); };
    auto move = [](ControlPointList& l, float rel, float dest) { return moveKeyframe(l, rel, dest); };
    auto shift = [](ControlPointList& l, float rel, float amount) { return shiftKeyframes(l, rel, amount); };
    auto level = [](ControlPointList& l, float rel, float) { return levelKeyframe(l, rel); };
    // The window around the beat is half a beat wide on each side, with the edge left out: 4.5 is
    // not found from 4. Move takes the first point in the window to the destination and carries
    // its neighbours by the same distance, 10 - 3.9 = 6.1, so 4.3 becomes 10.4. The point at 8 is
    // outside and stays last, so the list is not sorted afterwards. Level pulls the next point
    // back onto the beat, 6 to 4, and 4.01 is already too far from 4 to count as being at the
    // point.
    const Case cases[] = {
        {"delete the first point within half a beat", {{0, 0}, {3.8f, 1}, {4.2f, 2}}, 4, 0, del, true, {0, 4.2f}},
        {"delete nothing a half beat away", {{0, 0}, {4.5f, 1}}, 4, 0, del, false, {0, 4.5f}},
        {"move the point and its window neighbours",
         {{0, 0}, {3.9f, 1}, {4.3f, 2}, {8, 3}},
         4,
         10,
         move,
         true,
         {0, 10, 10.4f, 8}},
        {"move nothing outside the window", {{0, 0}, {8, 3}}, 4, 10, move, false, {0, 8}},
        {"shift every point from the beat on", {{0, 0}, {4, 1}, {8, 2}}, 4, 2, shift, true, {0, 6, 10}},
        {"shift nothing after the last point", {{0, 0}, {4, 1}}, 5, 2, shift, false, {0, 4}},
        {"level gives the next point this beat", {{0, 0}, {4, 1}, {6, 2}}, 4, 0, level, true, {0, 4, 4}},
        {"level needs a point at the beat", {{0, 0}, {4, 1}, {6, 2}}, 4.01f, 0, level, false, {0, 4, 6}},
        {"level of the last point changes nothing", {{0, 0}, {4, 1}}, 4, 0, level, false, {0, 4}},
    };
    for (const Case& c : cases) {
        // The tools edit the list in place, so each case works on a list of its own.
        ControlPointList list = listOf(c.points);
        EXPECT_EQ(c.tool(list, c.rel, c.destination), c.changed) << c.name;
        const std::vector<float> beats = beatsOf(list);
        // Stops the test on a wrong count, since the loop below would otherwise read past the end
        // of the expected beats.
        ASSERT_EQ(beats.size(), c.beats.size()) << c.name;
        for (std::size_t i = 0; i < beats.size(); ++i)
            EXPECT_FLOAT_EQ(beats[i], c.beats[i]) << c.name << " point " << i;
    }
}

TEST(KeyframeTools, AddAppendsAndSorts) {
    ControlPointList list = listOf({{0, 0}, {8, 1}});
    addKeyframe(list, 4, 0.5f);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 4, 8}));
    // The value has moved along with its beat to the sorted position.
    EXPECT_EQ(list.points[1].value, 0.5f);
}

TEST(KeyframeTools, JumpTargetsAreTheNeighbouringPoints) {
    struct Case {
        const char* name;
        float current;
        float previous;
        float next;
    };
    // Event starts at 10; points at relative 0, 4 and 8.
    const ControlPointList list = listOf({{0, 0}, {4, 1}, {8, 2}});
    // The results are absolute beats, the event's start plus the point's beat. At 15 the relative
    // beat is 5, between 4 and 8, which gives 14 and 18. On a point, previous returns that same
    // point while next looks strictly later. Outside the points both directions end at the nearest
    // one, 10 before the first and 18 after the last.
    const Case cases[] = {
        {"before the first point", 9, 10, 10},
        {"on a point", 14, 14, 18},
        {"between points", 15, 14, 18},
        {"after the last point", 30, 18, 18},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(previousKeyframeBeat(list, 10, c.current), c.previous) << c.name;
        EXPECT_FLOAT_EQ(nextKeyframeBeat(list, 10, c.current), c.next) << c.name;
    }
    EXPECT_FLOAT_EQ(nextKeyframeBeat(ControlPointList{}, 10, 12), 10) << "no points: the event start";
}

// ---- tables ----

TEST(ValueTable, DeletingDownToOnePointLeavesAConstant) {
    // One remaining point can no longer form a curve. It is moved from beat 6 to beat 0 with its
    // value kept, the mode becomes LastValue and repeat is switched off.
    ControlPointList list = listOf({{2, 0.25f}, {6, 0.75f}}, InterpolationMode::Smooth);
    list.repeat = true;
    removeTablePoint(list, 0);
    ASSERT_EQ(list.points.size(), 1u);
    EXPECT_EQ(list.points[0].beat, 0.0f);
    EXPECT_EQ(list.points[0].value, 0.75f);
    EXPECT_EQ(list.mode, InterpolationMode::LastValue);
    EXPECT_FALSE(list.repeat);

    ControlPointList three = listOf({{2, 0}, {4, 1}, {6, 2}}, InterpolationMode::Smooth);
    removeTablePoint(three, 1);
    EXPECT_EQ(beatsOf(three), (std::vector<float>{2, 6})) << "two points stay a curve";
    EXPECT_EQ(three.mode, InterpolationMode::Smooth);
}

TEST(ValueTable, AddTogglesBetweenTheExtremes) {
    // The numbers are the minimum, the maximum and the default, in this order.
    const UniformDef uniform("warp", -1.0f, 2.0f, 0.5f);
    struct Case {
        const char* name;
        float last;
        float expected;
    };
    // The value of the last point decides: at one extreme the new point gets the other, and
    // anywhere else it gets the default, 0.5.
    const Case cases[] = {{"after the minimum", -1, 2}, {"after the maximum", 2, -1}, {"elsewhere", 0.7f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_EQ(valueTableAddValue(listOf({{0, 0.3f}, {4, c.last}}), uniform), c.expected) << c.name;
}

TEST(Constants, SetConstantVariableKeepsRepeatAndSetsLastValue) {
    Event event("e", static_cast<Effect*>(nullptr), 0, 16);
    // Creates the variable when it is missing and returns a reference to its list, so the checks
    // below read the list that setConstantVariable has changed.
    ControlPointList& list = event.variable("fade");
    list = listOf({{1, 0}, {5, 1}}, InterpolationMode::Smooth);
    // Repeat must survive here, unlike in removeTablePoint, which switches it off when one point
    // is left.
    list.repeat = true;
    setConstantVariable(event, "fade", 0.4f);
    ASSERT_EQ(list.points.size(), 1u);
    EXPECT_EQ(list.points[0].beat, 0.0f);
    EXPECT_EQ(list.points[0].value, 0.4f);
    EXPECT_TRUE(list.points[0].text.empty());
    EXPECT_EQ(list.mode, InterpolationMode::LastValue);
    EXPECT_TRUE(list.repeat);

    setConstantVariable(event, "new", 2.0f);
    // Looked up with findVariable because variable() would create the entry itself and hide a
    // missing one.
    ASSERT_NE(event.findVariable("new"), nullptr) << "created when missing";
    EXPECT_EQ(event.findVariable("new")->mode, InterpolationMode::LastValue);
}

// The label function takes a plain number, so a mode outside the known ones, below or above, still
// gets a readable label.
TEST(Constants, ModeLabelsNameUnknownModes) {
    EXPECT_EQ(interpolationModeLabel(0), "Last value");
    EXPECT_EQ(interpolationModeLabel(2), "Smooth");
    EXPECT_EQ(interpolationModeLabel(7), "Mode 7");
    EXPECT_EQ(interpolationModeLabel(-1), "Mode -1");
}

// ---- the plot ----

TEST(CurvePlot, PicksTheNearestPointWithinTheRadius) {
    // 16 beats over 160 pixels from x 100; values 0..1 over 64 pixels from y 50.
    const PlotFrame frame{100, 50, 160, 64, 16, 0, 1};
    // One beat is 10 pixels wide and the value 1 lies at the top, so the points are drawn at (100,
    // 114), (140, 50), (145, 82) and (180, 50). The last has the value 3, which is above the range
    // and therefore held at the top edge.
    const ControlPointList list = listOf({{0, 0}, {4, 1}, {4.5f, 0.5f}, {8, 3}});
    struct Case {
        const char* name;
        float x, y;
        std::optional<std::size_t> picked;
    };
    // At (144, 82) the third point is 1 pixel away and the second more than 30, so the nearer one
    // wins. At (200, 100) the nearest point is over 50 pixels away, outside the radius.
    const Case cases[] = {
        {"on the first point", 100, 114, 0},
        {"near the point at the top", 141, 52, 1},
        {"between two near points, the nearer", 144, 82, 2},
        {"a value above the range is picked at the top edge", 180, 50, 3},
        {"empty space", 200, 100, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pickPlotPoint(list, frame, c.x, c.y), c.picked) << c.name;
}

TEST(CurvePlot, TheMouseMapsToBeatAndValueInsideTheSpan) {
    // The value range is -1 to 1 here, so y 50 is 1, y 82 is 0 and y 114 is -1.
    const PlotFrame frame{100, 50, 160, 64, 16, -1, 1};
    struct Case {
        const char* name;
        float x, y;
        bool snap;
        float beat, value;
    };
    // x 180 is 80 of 160 pixels, half of 16 beats, which gives 8. With snapping, x 131.4 is beat
    // 3.14, and the nearest quarter is 3.25. Positions outside the plot are held at its edges on
    // both axes.
    const Case cases[] = {
        {"middle", 180, 82, false, 8, 0},
        {"top left", 100, 50, false, 0, 1},
        {"outside is clamped", 300, 200, false, 16, -1},
        {"left of the plot", 40, 50, false, 0, 1},
        {"snap to a quarter beat", 131.4f, 82, true, 3.25f, 0},
    };
    for (const Case& c : cases) {
        const ControlPoint p = plotPointAt(frame, c.x, c.y, c.snap);
        EXPECT_NEAR(p.beat, c.beat, 1e-4) << c.name;
        EXPECT_NEAR(p.value, c.value, 1e-4) << c.name;
    }
    // The way back from beat and value to pixels has to match the mapping above, or a point would
    // be drawn away from where the mouse put it.
    EXPECT_FLOAT_EQ(plotX(frame, 8), 180);
    EXPECT_FLOAT_EQ(plotY(frame, 1), 50);
}

TEST(CurvePlot, FollowingTheTimelineShowsItsBeatsAndKeepsPointsInsideTheEvent) {
    // An event from beat 20 to 28; the timeline shows 16 beats from beat 16 over 160 pixels.
    const PlotFrame frame = plotFrameOver(100, 50, 160, 64, 20, 28, 16, 16, true, 0, 1);
    EXPECT_FLOAT_EQ(plotX(frame, 0), 140) << "the event's start, 4 beats into the view";
    // plotBeatAt returns an absolute beat, 16 + 80 / 10 = 24, while plotPointAt below returns
    // beats relative to the event's start.
    EXPECT_FLOAT_EQ(plotBeatAt(frame, 20, 180), 24) << "a click seeks to the beat under the mouse";
    // x 110 is beat 17, 3 beats before the event, so it is held at 0. In the next line x 250 is
    // beat 31, which would be 11 within the event and is held at its length, 8. x 161 is beat 22.1
    // and needs no limit: 22.1 - 20 = 2.1.
    EXPECT_FLOAT_EQ(plotPointAt(frame, 110, 50, false).beat, 0) << "before the event: its start";
    EXPECT_FLOAT_EQ(plotPointAt(frame, 250, 50, false).beat, 8) << "after the event: its end";
    EXPECT_FLOAT_EQ(plotPointAt(frame, 161, 50, false).beat, 2.1f);

    // Without following, the event's 8 beats fill the 160 pixels at 20 pixels a beat. x 180 is
    // then 4 beats into the event, which happens to be beat 24 again.
    const PlotFrame own = plotFrameOver(100, 50, 160, 64, 20, 28, 16, 16, false, 0, 1);
    EXPECT_FLOAT_EQ(plotX(own, 0), 100) << "not following: the event's span";
    EXPECT_FLOAT_EQ(plotBeatAt(own, 20, 180), 24);
}

TEST(CurvePlot, DraggingAPointPastItsNeighbourKeepsTheListSortedAndFollowsIt) {
    ControlPointList list = listOf({{0, 0}, {4, 1}, {8, 2}});
    // The point moves from beat 4 to 10, past the one at 8, and the list is sorted again. The
    // function returns the point's new index, 2.
    std::size_t index = movePlotPoint(list, 1, 10, 0.5f);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 8, 10}));
    EXPECT_EQ(list.points[2].value, 0.5f);
    // The drag goes on with the returned index. With the old index 1 it would now take hold of the
    // neighbour at beat 8.
    index = movePlotPoint(list, index, 2, 0.25f);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 2, 8}));

    // Adding also returns the index after sorting: beat 5 goes between 2 and 8.
    EXPECT_EQ(addPlotPoint(list, 5, 0.9f), 2u);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 2, 5, 8}));
}

// ---- CSV ----

TEST(CurveCsvFormat, ReadsUnquotedFilesAsTheyWereWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        // Decides how the second field is read: as text, with the point's value left at 0, or as a
        // number, with the text left empty.
        bool textMode;
        std::vector<ControlPoint> points;
    };
    // Sorting has to be stable, since two texts on beat 4 must stay in file order. In text mode
    // the row is split at its first comma, so an unquoted text may hold more of them. A quote has
    // a special meaning only at the start of a field.
    const Case cases[] = {
        {"rows are sorted by beat", "12.0,1\n3,2\n", false, {{3, 2, {}}, {12, 1, {}}}},
        {"equal beats keep their order", "4,a\n1,b\n4,c\n", true, {{1, 0, "b"}, {4, 0, "a"}, {4, 0, "c"}}},
        {"a last line without a line feed is read", "1,2\n3,4", false, {{1, 2, {}}, {3, 4, {}}}},
        {"blank lines are nothing", "\n\n4,1\n\r\n  \n", false, {{4, 1, {}}}},
        {"CRLF line ends", "1,2\r\n3,hi\r\n", true, {{1, 0, "2"}, {3, 0, "hi"}}},
        {"blanks around numbers", " 1.5 ,\t0.25 \r\n", false, {{1.5f, 0.25f, {}}}},
        {"further commas belong to an unquoted text", "2,a,b,c\n", true, {{2, 0, "a,b,c"}}},
        {"an empty text", "2,\n", true, {{2, 0, ""}}},
        {"a quote inside an unquoted text", "2,say \"hi\"\n", true, {{2, 0, "say \"hi\""}}},
        {"numbers as the exporter wrote them", "0.000000,-1.250000\n", false, {{0, -1.25f, {}}}},
    };
    for (const Case& c : cases) {
        const CsvPoints parsed = parseControlPointsCsv(c.bytes, c.textMode);
        // The streamed message is evaluated only when the assertion fails, which is when error
        // holds a value, so the dereference does not touch an empty optional.
        ASSERT_FALSE(parsed.error) << c.name << ": " << *parsed.error;
        ASSERT_EQ(parsed.points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_FLOAT_EQ(parsed.points[i].beat, c.points[i].beat) << c.name;
            EXPECT_FLOAT_EQ(parsed.points[i].value, c.points[i].value) << c.name;
            EXPECT_EQ(parsed.points[i].text, c.points[i].text) << c.name;
        }
    }
}

TEST(CurveCsvFormat, TextsRoundTripWhateverTheyHold) {
    // The texts hold what the format itself uses, which is commas, quotes and line breaks, at the
    // start, in the middle, at the end and alone. Leading and trailing blanks and a lone carriage
    // return must also come back unchanged.
    const std::string texts[] = {
        "plain",
        "hello, world",
        "say \"hi\"",
        "\"",
        "\"\"",
        "first line\nsecond line",
        "windows\r\nline",
        "ends with a line break\n",
        "\n",
        "lone \r carriage return",
        ",",
        "  spaces kept  ",
        "",
        std::string(1500, 'x') + ",\"\n",
        "\"quoted\" at the start, comma",
    };
    ControlPointList list;
    float beat = 0;
    // The beats count up from 0 without repeats, so sorting on import leaves the order alone and
    // the lists can be compared by index. Whole beats this small also survive the six decimals
    // exactly.
    for (const std::string& text : texts) list.points.push_back(ControlPoint{beat++, 0, text});
    const CsvText file = formatControlPointsCsv(list, true);
    ASSERT_EQ(file.pointsWritten, list.points.size());
    std::string withoutLastLineFeed = file.bytes;
    // Removes the final line feed. The last text is written in quotes, so this file ends directly
    // on a closing quote, which the parser has to accept as the end of the row.
    withoutLastLineFeed.pop_back();
    for (const std::string& bytes : {file.bytes, withoutLastLineFeed}) {
        const CsvPoints parsed = parseControlPointsCsv(bytes, true);
        ASSERT_FALSE(parsed.error) << *parsed.error;
        ASSERT_EQ(parsed.points.size(), list.points.size());
        for (std::size_t i = 0; i < list.points.size(); ++i) {
            EXPECT_EQ(parsed.points[i].text, list.points[i].text) << "text " << i;
            EXPECT_EQ(parsed.points[i].beat, list.points[i].beat) << "text " << i;
        }
    }
    // In text mode the number is not written, so a point with an empty text leaves nothing after
    // the comma.
    EXPECT_EQ(formatControlPointsCsv(test::listOf({{1, 0}}), true).bytes, "1.000000,\n");
    ControlPointList quoted;
    quoted.points = {ControlPoint{2, 0, "a \"b\", c"}};
    // A text with a comma or quotes is enclosed in quotes, and each quote inside it is doubled.
    EXPECT_EQ(formatControlPointsCsv(quoted, true).bytes, "2.000000,\"a \"\"b\"\", c\"\n");
}

TEST(CurveCsvFormat, RowsThatCannotBeReadAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string bytes;
        bool textMode;
        std::string error;
    };
    const Case cases[] = {
        {"no comma", "1,2\nabc\n4,1\n", false, "line 2: no comma after the beat"},
        {"a beat that is not a number", "x,y\n", true, "line 1: the beat \"x\" is not a number"},
        {"an empty beat", "1,a\n\n,b\n", true, "line 3: the beat \"\" is not a number"},
        {"a value that is not a number", "1,2\n2,0.75!\n", false, "line 2: the value \"0.75!\" is not a number"},
        {"a beat with words after it", "2.5beats,1\n", false, "line 1: the beat \"2.5beats\" is not a number"},
        {"an empty value", "1,\n", false, "line 1: the value \"\" is not a number"},
        {"three fields for a value", "1,2,3\n", false, "line 1: more than two fields"},
        {"a quote left open", "1,a\n2,\"open\n3,b\n", true, "line 2: a quoted field is not closed"},
        {"text after the closing quote", "1,\"a\"b\n", true, "line 1: text after the closing quote"},
        {"line numbers count the lines inside quotes", "1,\"a\nb\nc\"\n2\n", true, "line 4: no comma after the beat"},
    };
    for (const Case& c : cases) {
        const CsvPoints parsed = parseControlPointsCsv(c.bytes, c.textMode);
        ASSERT_TRUE(parsed.error) << c.name;
        EXPECT_EQ(*parsed.error, c.error) << c.name;
        // Rows read before the bad one are dropped too, so a caller cannot take over half a file.
        EXPECT_TRUE(parsed.points.empty()) << c.name;
    }
}

TEST(CurveCsvFormat, ExportStopsAtTheLimitOnAWholeLine) {
    ControlPointList list;
    // The lines grow from 18 to 22 bytes as the beat gains digits, about 429,000 bytes for 20000
    // points, which is more than the limit.
    for (int i = 0; i < 20000; ++i) list.points.push_back(ControlPoint{static_cast<float>(i), 0.5f, {}});
    const CsvText text = formatControlPointsCsv(list, false);
    EXPECT_LE(text.bytes.size(), CsvExportLimit);
    EXPECT_LT(text.pointsWritten, list.points.size());
    EXPECT_EQ(text.bytes.back(), '\n');
    // pointsWritten must match what can be read back, since it is how a caller learns that points
    // were left out.
    EXPECT_EQ(parseControlPointsCsv(text.bytes, false).points.size(), text.pointsWritten);
    EXPECT_EQ(formatControlPointsCsv(listOf({{1.5f, 0.25f}}), false).bytes, "1.500000,0.250000\n");
}

TEST(CurveCsvFiles, NamesThatLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        std::string variable;
        bool accepted;
    };
    // The variable's name becomes part of a file path, so separators of either kind are refused. A
    // single dot is accepted because override keys contain one. 300 characters are more than
    // common file systems allow for one name.
    const Case cases[] = {
        {"plain", "hue", true},
        {"an override key", "burst_rings.hue", true},
        {"a path separator", "../hue", false},
        {"absolute", "/etc/passwd", false},
        {"a backslash", "a\\b", false},
        {"dot dot", "..", false},
        {"too long for a file name", std::string(300, 'a'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(csvPathFor(c.variable).has_value(), c.accepted) << c.name;
    EXPECT_EQ(*csvPathFor("hue"), "resources/hue.csv");
}

TEST(CurveCsvFiles, ExportThenImportGivesThePointsBackAndKeepsModeAndRepeat) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    // Import and export use paths relative to the working directory, so the folder has to exist
    // inside the scratch directory before the export.
    std::filesystem::create_directory("resources");
    ControlPointList list = listOf({{12, 1}, {3, 0.5f}}, InterpolationMode::Smooth);
    EXPECT_EQ(exportControlPoints(list, "warp", false), "resources/warp.csv written");

    // The receiving list differs in points, mode and repeat. The file holds only beats and values,
    // so the old point is replaced while mode and repeat stay those of the receiving list.
    ControlPointList back = listOf({{0, 9}}, InterpolationMode::LastValue);
    back.repeat = true;
    EXPECT_EQ(importControlPoints(back, "warp", false).message, "resources/warp.csv imported");
    EXPECT_EQ(beatsOf(back), (std::vector<float>{3, 12})) << "sorted on import";
    EXPECT_EQ(back.points[0].value, 0.5f);
    EXPECT_EQ(back.mode, InterpolationMode::LastValue);
    EXPECT_TRUE(back.repeat);

    ControlPointList texts;
    // The second text holds a line break. If the importer took it for the end of a row, the third
    // point would be lost or get a wrong beat.
    texts.points = {ControlPoint{0, 0, "hello, world"}, ControlPoint{2, 0, "two\nlines"}, ControlPoint{4, 0, "bye"}};
    exportControlPoints(texts, "title", true);
    ControlPointList textsBack;
    EXPECT_TRUE(importControlPoints(textsBack, "title", true).imported);
    ASSERT_EQ(textsBack.points.size(), 3u);
    EXPECT_EQ(textsBack.points[0].text, "hello, world");
    EXPECT_EQ(textsBack.points[1].text, "two\nlines");
    EXPECT_EQ(textsBack.points[2].beat, 4.0f) << "later points keep their beats";
}

TEST(CurveCsvFiles, MissingFilesAndRefusedNamesLeaveThePoints) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    ControlPointList list = listOf({{1, 2}});
    EXPECT_EQ(importControlPoints(list, "nothing", false).message, "resources/nothing.csv not found!");
    EXPECT_EQ(list.points.size(), 1u);
    EXPECT_NE(importControlPoints(list, "../x", false).message.find("Cannot use"), std::string::npos);
    EXPECT_EQ(list.points.size(), 1u);
    EXPECT_EQ(exportControlPoints(list, "nofolder", false), "resources/nofolder.csv could not be written")
        << "no resources folder here: a failed write is not reported as written";
    std::filesystem::create_directory("resources");
    // An empty file gives the same message as a missing one.
    std::ofstream("resources/empty.csv").close();
    EXPECT_EQ(importControlPoints(list, "empty", false).message, "resources/empty.csv not found!");

    // The first row is valid and the second is not. The import must parse the whole file before it
    // touches the list, so the point with value 2 stays.
    std::ofstream("resources/damaged.csv") << "1,0.5\n2,oops\n";
    const CsvImport damaged = importControlPoints(list, "damaged", false);
    EXPECT_FALSE(damaged.imported);
    EXPECT_EQ(damaged.message,
              "resources/damaged.csv: line 2: the value \"oops\" is not a number; nothing was imported");
    ASSERT_EQ(list.points.size(), 1u) << "a damaged file changes nothing";
    EXPECT_EQ(list.points[0].value, 2.0f);
}

// ---- events and camera ----

TEST(EventList, FilterIsCaseSensitiveAndMatchesAnywhere) {
    struct Case {
        const char* name;
        const char* event;
        const char* filter;
        bool shown;
    };
    // The filter is a plain substring search: "ro_t" is found inside "intro_text". An empty filter
    // is contained in every name, even an empty one.
    const Case cases[] = {
        {"inside", "intro_text", "ro_t", true},
        {"lower case against upper", "Intro", "intro", false},
        {"empty filter", "", "", true},
        {"empty name never matches", "", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eventMatchesFilter(c.event, c.filter), c.shown) << c.name;

    // The cast selects the constructor for sample events, which takes a start but no end.
    Event sample("hit", static_cast<AudioSample*>(nullptr), 4.0f);
    // Moving the start must carry the end along: 10 + 1 = 11.
    setEventStart(sample, 10);
    EXPECT_EQ(sample.endBeat, 11.0f) << "a sample event stays one beat long";
}

TEST(CameraRecording, WritesTheCameraIntoThePointAtOrBeforeTheBeat) {
    Event event("cam", static_cast<Effect*>(nullptr), 10.0f, 30.0f);
    event.variable("camera_position_x") = listOf({{0, 1}, {4, 2}, {8, 3}});
    event.variable("camera_position_y") = listOf({{6, 5}});  // after the beat: unchanged
    FreeCamera camera;
    camera.position = {7, 8, 9};
    camera.rotation = {0, 0.5f, 0};
    // Beat 15 is 5 beats into the event, so the x value goes into the point at beat 4, index 1.
    // The y list starts at beat 6 and has no point to write to. Recording still reports true,
    // because one variable was written.
    EXPECT_TRUE(recordCamera(event, camera, 15.0f));
    EXPECT_EQ(event.variable("camera_position_x").points[1].value, 7.0f);
    EXPECT_EQ(event.variable("camera_position_x").points[0].value, 1.0f);
    EXPECT_EQ(event.variable("camera_position_y").points[0].value, 5.0f);
    // findVariable is used because variable() would add the entry and make both this check and the
    // count below fail.
    EXPECT_EQ(event.findVariable("camera_direction_x"), nullptr) << "recording adds no variables";
    EXPECT_EQ(event.controlPoints.size(), 2u);
}

}  // namespace
}  // namespace velloran
