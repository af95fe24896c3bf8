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
#include "render/UniformDef.h"
#include "tests/editor/ControlPointLists.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"

namespace velloran {
namespace {

using test::beatsOf;
using test::listOf;

// ---- keyframe tools ----

TEST(KeyframeTools, EditTheMarkedPointsAroundTheCurrentBeat) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> points;
        float rel;
        float destination;
        bool (*tool)(ControlPointList&, float, float);
        bool changed;
        std::vector<float> beats;
    };
    auto del = [](ControlPointList& l, float rel, float) { return deleteKeyframe(l, rel); };
    auto move = [](ControlPointList& l, float rel, float dest) { return moveKeyframe(l, rel, dest); };
    auto shift = [](ControlPointList& l, float rel, float amount) { return shiftKeyframes(l, rel, amount); };
    auto level = [](ControlPointList& l, float rel, float) { return levelKeyframe(l, rel); };
    const Case cases[] = {
        {"delete the first point within half a beat", {{0, 0}, {3.8f, 1}, {4.2f, 2}}, 4, 0, del, true, {0, 4.2f}},
        {"delete nothing a half beat away", {{0, 0}, {4.5f, 1}}, 4, 0, del, false, {0, 4.5f}},
        {"move the point and its window neighbours", {{0, 0}, {3.9f, 1}, {4.3f, 2}, {8, 3}}, 4, 10, move, true,
         {0, 10, 10.4f, 8}},
        {"move nothing outside the window", {{0, 0}, {8, 3}}, 4, 10, move, false, {0, 8}},
        {"shift every point from the beat on", {{0, 0}, {4, 1}, {8, 2}}, 4, 2, shift, true, {0, 6, 10}},
        {"shift nothing after the last point", {{0, 0}, {4, 1}}, 5, 2, shift, false, {0, 4}},
        {"level gives the next point this beat", {{0, 0}, {4, 1}, {6, 2}}, 4, 0, level, true, {0, 4, 4}},
        {"level needs a point at the beat", {{0, 0}, {4, 1}, {6, 2}}, 4.01f, 0, level, false, {0, 4, 6}},
        {"level of the last point changes nothing", {{0, 0}, {4, 1}}, 4, 0, level, false, {0, 4}},
    };
    for (const Case& c : cases) {
        ControlPointList list = listOf(c.points);
        EXPECT_EQ(c.tool(list, c.rel, c.destination), c.changed) << c.name;
        const std::vector<float> beats = beatsOf(list);
        ASSERT_EQ(beats.size(), c.beats.size()) << c.name;
        for (std::size_t i = 0; i < beats.size(); ++i) EXPECT_FLOAT_EQ(beats[i], c.beats[i]) << c.name << " point " << i;
    }
}

TEST(KeyframeTools, AddAppendsAndSorts) {
    ControlPointList list = listOf({{0, 0}, {8, 1}});
    addKeyframe(list, 4, 0.5f);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 4, 8}));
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
    ControlPointList list = listOf({{2, 0.25f}, {6, 0.75f}}, Smooth);
    list.repeat = true;
    removeTablePoint(list, 0);
    ASSERT_EQ(list.points.size(), 1u);
    EXPECT_EQ(list.points[0].beat, 0.0f);
    EXPECT_EQ(list.points[0].value, 0.75f);
    EXPECT_EQ(list.mode, LastValue);
    EXPECT_FALSE(list.repeat);

    ControlPointList three = listOf({{2, 0}, {4, 1}, {6, 2}}, Smooth);
    removeTablePoint(three, 1);
    EXPECT_EQ(beatsOf(three), (std::vector<float>{2, 6})) << "two points stay a curve";
    EXPECT_EQ(three.mode, Smooth);
}

TEST(ValueTable, AddTogglesBetweenTheExtremes) {
    const UniformDef uniform("warp", -1.0f, 2.0f, 0.5f);
    struct Case {
        const char* name;
        float last;
        float expected;
    };
    const Case cases[] = {{"after the minimum", -1, 2}, {"after the maximum", 2, -1}, {"elsewhere", 0.7f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_EQ(valueTableAddValue(listOf({{0, 0.3f}, {4, c.last}}), uniform), c.expected) << c.name;
}

TEST(Constants, SetConstantVariableKeepsRepeatAndSetsLastValue) {
    Event event("e", static_cast<Effect*>(nullptr), 0, 16);
    ControlPointList& list = event.variable("fade");
    list = listOf({{1, 0}, {5, 1}}, Smooth);
    list.repeat = true;
    setConstantVariable(event, "fade", 0.4f);
    ASSERT_EQ(list.points.size(), 1u);
    EXPECT_EQ(list.points[0].beat, 0.0f);
    EXPECT_EQ(list.points[0].value, 0.4f);
    EXPECT_TRUE(list.points[0].text.empty());
    EXPECT_EQ(list.mode, LastValue);
    EXPECT_TRUE(list.repeat);

    setConstantVariable(event, "new", 2.0f);
    ASSERT_NE(event.findVariable("new"), nullptr) << "created when missing";
    EXPECT_EQ(event.findVariable("new")->mode, LastValue);
}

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
    const ControlPointList list = listOf({{0, 0}, {4, 1}, {4.5f, 0.5f}, {8, 3}});
    struct Case {
        const char* name;
        float x, y;
        std::optional<std::size_t> picked;
    };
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
    const PlotFrame frame{100, 50, 160, 64, 16, -1, 1};
    struct Case {
        const char* name;
        float x, y;
        bool snap;
        float beat, value;
    };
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
    EXPECT_FLOAT_EQ(plotX(frame, 8), 180);
    EXPECT_FLOAT_EQ(plotY(frame, 1), 50);
}

TEST(CurvePlot, DraggingAPointPastItsNeighbourKeepsTheListSortedAndFollowsIt) {
    ControlPointList list = listOf({{0, 0}, {4, 1}, {8, 2}});
    std::size_t index = movePlotPoint(list, 1, 10, 0.5f);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 8, 10}));
    EXPECT_EQ(list.points[2].value, 0.5f);
    index = movePlotPoint(list, index, 2, 0.25f);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 2, 8}));

    EXPECT_EQ(addPlotPoint(list, 5, 0.9f), 2u);
    EXPECT_EQ(beatsOf(list), (std::vector<float>{0, 2, 5, 8}));
}

// ---- CSV ----

TEST(CurveCsvFormat, ParsesLinesAsTheFilesAlwaysWere) {
    struct Case {
        const char* name;
        std::string bytes;
        bool textMode;
        std::vector<ControlPoint> points;
    };
    const Case cases[] = {
        {"unsorted lines stay in order", "12.0,1\n3,2\n", false, {{12, 1, {}}, {3, 2, {}}}},
        {"a last line without a line feed is ignored", "1,2\n3,4", false, {{1, 2, {}}}},
        {"a line feed before the comma joins the lines", "abc\n4,1\n", false, {{0, 1, {}}}},
        {"blank lines are nothing", "\n\n4,1\n", false, {{4, 1, {}}}},
        {"carriage returns dropped in value mode", "1\r,2\r\n", false, {{1, 2, {}}}},
        {"carriage returns kept in a text field", "1\r,hi\r\n", true, {{1, 0, "hi\r"}}},
        {"further commas belong to the text", "2,a,b,c\n", true, {{2, 0, "a,b,c"}}},
        {"a field without a number reads 0", "x,y\n", false, {{0, 0, {}}}},
        {"a leading number is read, the rest ignored", "2.5beats,0.75!\n", false, {{2.5f, 0.75f, {}}}},
    };
    for (const Case& c : cases) {
        const CsvPoints parsed = parseControlPointsCsv(c.bytes, c.textMode);
        ASSERT_EQ(parsed.points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_FLOAT_EQ(parsed.points[i].beat, c.points[i].beat) << c.name;
            EXPECT_FLOAT_EQ(parsed.points[i].value, c.points[i].value) << c.name;
            EXPECT_EQ(parsed.points[i].text, c.points[i].text) << c.name;
        }
        EXPECT_FALSE(parsed.fieldCut) << c.name;
    }
}

TEST(CurveCsvFormat, LongFieldsAreCutAndSaidSo) {
    const std::string text(1500, 'x');
    const CsvPoints parsed = parseControlPointsCsv("1," + text + "\n2,short\n", true);
    ASSERT_EQ(parsed.points.size(), 2u);
    EXPECT_EQ(parsed.points[0].text, std::string(CsvFieldLimit, 'x'));
    EXPECT_EQ(parsed.points[1].text, "short") << "the next line is read whole";
    EXPECT_TRUE(parsed.fieldCut);
}

TEST(CurveCsvFormat, ExportStopsAtTheLimitOnAWholeLine) {
    ControlPointList list;
    for (int i = 0; i < 20000; ++i) list.points.push_back(ControlPoint{static_cast<float>(i), 0.5f, {}});
    const CsvText text = formatControlPointsCsv(list, false);
    EXPECT_LE(text.bytes.size(), CsvExportLimit);
    EXPECT_LT(text.pointsWritten, list.points.size());
    EXPECT_EQ(text.bytes.back(), '\n');
    EXPECT_EQ(parseControlPointsCsv(text.bytes, false).points.size(), text.pointsWritten);
    EXPECT_EQ(formatControlPointsCsv(listOf({{1.5f, 0.25f}}), false).bytes, "1.500000,0.250000\n");
}

TEST(CurveCsvFiles, NamesThatLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        std::string variable;
        bool accepted;
    };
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
    std::filesystem::create_directory("resources");
    ControlPointList list = listOf({{12, 1}, {3, 0.5f}}, Smooth);
    EXPECT_EQ(exportControlPoints(list, "warp", false), "resources/warp.csv written");

    ControlPointList back = listOf({{0, 9}}, LastValue);
    back.repeat = true;
    EXPECT_EQ(importControlPoints(back, "warp", false), "resources/warp.csv imported");
    EXPECT_EQ(beatsOf(back), (std::vector<float>{12, 3})) << "no sorting on import";
    EXPECT_EQ(back.points[1].value, 0.5f);
    EXPECT_EQ(back.mode, LastValue);
    EXPECT_TRUE(back.repeat);

    ControlPointList texts;
    texts.points = {ControlPoint{0, 0, "hello, world"}, ControlPoint{4, 0, "bye"}};
    exportControlPoints(texts, "title", true);
    ControlPointList textsBack;
    importControlPoints(textsBack, "title", true);
    ASSERT_EQ(textsBack.points.size(), 2u);
    EXPECT_EQ(textsBack.points[0].text, "hello, world");
}

TEST(CurveCsvFiles, MissingFilesAndRefusedNamesLeaveThePoints) {
    test::ScratchDir scratch;
    test::WorkingDirectory inside(scratch.path());
    ControlPointList list = listOf({{1, 2}});
    EXPECT_EQ(importControlPoints(list, "nothing", false), "resources/nothing.csv not found!");
    EXPECT_EQ(list.points.size(), 1u);
    EXPECT_NE(importControlPoints(list, "../x", false).find("Cannot use"), std::string::npos);
    EXPECT_EQ(list.points.size(), 1u);
    EXPECT_EQ(exportControlPoints(list, "nofolder", false), "resources/nofolder.csv could not be written")
        << "no resources folder here: a failed write is not reported as written";
    std::filesystem::create_directory("resources");
    std::ofstream("resources/empty.csv").close();
    EXPECT_EQ(importControlPoints(list, "empty", false), "resources/empty.csv not found!");
}

// ---- events and camera ----

TEST(EventList, FilterIsCaseSensitiveAndMatchesAnywhere) {
    struct Case {
        const char* name;
        const char* event;
        const char* filter;
        bool shown;
    };
    const Case cases[] = {
        {"inside", "intro_text", "ro_t", true},  {"lower case against upper", "Intro", "intro", false},
        {"empty filter", "", "", true},           {"empty name never matches", "", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eventMatchesFilter(c.event, c.filter), c.shown) << c.name;

    Event sample("hit", static_cast<AudioSample*>(nullptr), 4.0f);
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
    EXPECT_TRUE(recordCamera(event, camera, 15.0f));
    EXPECT_EQ(event.variable("camera_position_x").points[1].value, 7.0f);
    EXPECT_EQ(event.variable("camera_position_x").points[0].value, 1.0f);
    EXPECT_EQ(event.variable("camera_position_y").points[0].value, 5.0f);
    EXPECT_EQ(event.findVariable("camera_direction_x"), nullptr) << "recording adds no variables";
    EXPECT_EQ(event.controlPoints.size(), 2u);
}

}  // namespace
}  // namespace velloran
