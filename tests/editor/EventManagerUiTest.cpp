// The Event Manager driven through UI frames on a copy of the showcase: selecting events,
// automating a uniform and dragging its curve, marking keyframes, overriding a group member's
// variable, CSV round trips of a value table and recording the free camera.

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "editor/EditorState.h"
#include "editor/EventManager.h"
#include "editor/HistoryCommands.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/UniformDef.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransportFakes.h"
#include "tests/support/UiHarness.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

constexpr const char* Title = "Event Manager";

class EventManagerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        inside = test::insideShowcaseCopy(scratch);
        demo = loadJsonProject("content.dat.json");
        shell().currentBeat = 0;
        shell().loopEvent = nullptr;
        setTransport(&transport);
        transport.setTempo(&demo->tempo);
        setProjectEditListener([this](ObjectKind kind, const void* object) { forgetObject(state, kind, object); });
        ui.setDraw([this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1400, 1000));
            ImGui::Begin(Title);
            drawEventManager(state, *demo);
            ImGui::End();
        });
        ui.frames(2);
    }
    void TearDown() override {
        setProjectEditListener({});
        setTransport(nullptr);
        shell().loopEvent = nullptr;
    }

    Event& event(const char* name) { return test::named(demo->events, name); }

    void select(const char* name) {
        ui.clickText(name, Title);
        ui.frame();
        ASSERT_EQ(state.eventManager.selectedEvent, &event(name));
    }

    // The properties pane, where the variables are drawn.
    ImGuiWindow* propertiesPane() const {
        for (ImGuiWindow* w : ui.context()->Windows)
            if (w->Active && std::strstr(w->Name, "Control points")) return w;
        ADD_FAILURE() << "no properties pane";
        return nullptr;
    }

    // Where a variable row's plot lies: right of the row's label at the widget column, as wide
    // as the pane's remaining width, 64 high from the row's top.
    ImRect plotOf(const char* key) {
        const auto label = ui.findText(key, Title);
        ImGuiWindow* pane = propertiesPane();
        EXPECT_TRUE(label) << key;
        if (!label || !pane) return ImRect();
        const float left = pane->Pos.x + 234;
        const float rowStart = pane->Pos.x + pane->WindowPadding.x;
        const float width = pane->ContentRegionRect.Max.x - rowStart - 234;
        return ImRect(left, label->Min.y - 1, left + width, label->Min.y - 1 + 64);
    }

    test::ScratchDir scratch;
    std::unique_ptr<test::WorkingDirectory> inside;
    std::unique_ptr<Demo> demo;
    EditorState state;
    test::FakeTicks ticks;
    test::FakeMusic music;
    Transport transport{shell(), ticks, music};
    test::UiHarness ui;
};

// Looking at an event changes nothing saved: a uniform without a variable, or with an empty
// one, shows its default as a constant and joins the event only when that row is edited.
TEST_F(EventManagerWindow, ShowingAnEventAddsNoVariablesUntilARowIsEdited) {
    Event& rings = event("burst_rings");
    rings.controlPoints.erase("hue");
    rings.variable("amount").points.clear();
    const uint64_t revision = demo->revision;
    select("burst_rings");
    ui.frames(2);
    EXPECT_EQ(rings.findVariable("hue"), nullptr);
    ASSERT_NE(rings.findVariable("amount"), nullptr);
    EXPECT_TRUE(rings.findVariable("amount")->points.empty());
    EXPECT_EQ(demo->revision, revision) << "showing the event marked the project changed";

    shell().currentBeat = 4;
    const auto hue = ui.findText("hue", Title);
    ASSERT_TRUE(hue);
    ui.click(ImVec2(propertiesPane()->Pos.x + 166 + 20, hue->GetCenter().y));  // Automate
    ui.frame();
    ASSERT_NE(rings.findVariable("hue"), nullptr);
    EXPECT_EQ(rings.findVariable("hue")->points.size(), 2u) << "the default constant and the new point";
    EXPECT_TRUE(rings.findVariable("amount")->points.empty()) << "the row not edited stays as it was";
    EXPECT_NE(demo->revision, revision);
}

TEST_F(EventManagerWindow, AutomatingAConstantThenDraggingItsPointOnThePlotChangesTheCurve) {
    shell().currentBeat = 4;
    select("burst_rings");
    const auto hue = ui.findText("hue", Title);
    ASSERT_TRUE(hue);
    // The row's "Automate" button sits right of its label.
    ui.click(ImVec2(propertiesPane()->Pos.x + 166 + 20, hue->GetCenter().y));
    ui.frame();
    ControlPointList& list = event("burst_rings").variable("hue");
    ASSERT_EQ(list.points.size(), 2u);
    EXPECT_FLOAT_EQ(list.points[1].beat, 4.0f);
    EXPECT_FLOAT_EQ(list.points[1].value, 0.5f) << "the uniform's default";
    EXPECT_EQ(state.eventManager.selectedUniform->name, "hue") << "Automate selects the row";

    // The point at beat 4 of 8 and value 0.5 of 0..1 sits in the plot's middle; drag it to
    // three quarters across and a quarter from the top.
    const ImRect plot = plotOf("hue");
    ui.moveMouse(ImVec2(plot.GetCenter().x + 2, plot.GetCenter().y + 2));
    ui.mouseDown();
    ui.frame();
    EXPECT_NE(ui.activeId(), 0u) << "the plot holds the mouse, so the window does not move";
    ui.mouseUp();
    EXPECT_FLOAT_EQ(list.points[1].beat, 4.0f) << "grabbing a point without moving it leaves it";
    EXPECT_FLOAT_EQ(list.points[1].value, 0.5f);
    const uint64_t revision = demo->revision;
    ui.drag(plot.GetCenter(), ImVec2(plot.Min.x + plot.GetWidth() * 0.75f, plot.Min.y + plot.GetHeight() * 0.25f));
    ui.frame();
    ASSERT_EQ(list.points.size(), 2u);
    EXPECT_NEAR(list.points[1].beat, 6.0f, 0.1f);
    EXPECT_NEAR(list.points[1].value, 0.75f, 0.05f);
    EXPECT_NEAR(event("burst_rings").valueAt(list, 3.0f), 0.5f + 0.25f * 0.5f, 0.02f) << "the curve follows";
    EXPECT_GT(demo->revision, revision);
    EXPECT_FLOAT_EQ(shell().currentBeat, 4.0f) << "grabbing a point does not seek";

    // A double click on empty plot space adds a point there; a right click deletes it again.
    const ImVec2 empty(plot.Min.x + plot.GetWidth() * 0.25f, plot.Min.y + plot.GetHeight() * 0.75f);
    ui.click(empty);
    ui.click(empty);
    ASSERT_EQ(list.points.size(), 3u);
    EXPECT_NEAR(list.points[1].beat, 2.0f, 0.1f);
    EXPECT_NEAR(list.points[1].value, 0.25f, 0.05f);
    ui.click(empty, 1);
    EXPECT_EQ(list.points.size(), 2u);

    // A click away from the points seeks to that beat.
    ui.click(ImVec2(plot.Min.x + plot.GetWidth() * 0.5f, plot.Min.y + 2));
    EXPECT_NEAR(shell().currentBeat, 4.0f, 0.1f);
}

TEST_F(EventManagerWindow, PlotsFollowTheTimelinesZoomAndTakeTheirHeightFromTheLowerEdge) {
    Event& rings = event("burst_rings");
    const float span = rings.endBeat - rings.startBeat;
    ControlPointList& hue = rings.variable("hue");
    hue.points = {{0.0f, 0.0f, {}}, {span, 1.0f, {}}};
    hue.mode = InterpolationMode::Linear;
    select("burst_rings");
    const ImRect plot = plotOf("hue");
    const ImVec2 middle(plot.GetCenter().x, plot.Min.y + 2);  // far from both points

    struct Case {
        const char* name;
        bool timelineZoomed;
        bool follow;
        float seekExpected;
    };
    // The timeline shows 4 beats from 2 before the event's start.
    const Case cases[] = {
        {"the whole timeline: the event's span", false, true, rings.startBeat + span / 2},
        {"a zoomed timeline: its beats", true, true, rings.startBeat},
        {"not following: the event's span", true, false, rings.startBeat + span / 2},
    };
    for (const Case& c : cases) {
        state.timelineView.shown = {rings.startBeat - 2.0f, 4.0f};
        state.timelineView.shownZoomed = c.timelineZoomed;
        if (state.timelineView.plots.followTimeline != c.follow) ui.clickText("Follow timeline", Title);
        ASSERT_EQ(state.timelineView.plots.followTimeline, c.follow) << c.name;
        shell().currentBeat = 0;
        ui.frames(20);  // apart from the last click: two would be a double click, which adds a point
        ui.click(middle);
        EXPECT_NEAR(shell().currentBeat, c.seekExpected, 0.1f) << c.name;
    }

    ui.drag(ImVec2(plot.GetCenter().x, plot.Max.y + 2), ImVec2(plot.GetCenter().x, plot.Max.y + 42));
    EXPECT_NEAR(state.timelineView.plots.height, 104.0f, 1.0f);
    EXPECT_EQ(hue.points.size(), 2u) << "the edge is not the plot";
}

TEST_F(EventManagerWindow, ShiftClickMarksForKeyframingAndAPlainClickSelects) {
    select("backdrop");
    ui.setModifiers(false, true);
    ui.clickText("hue", Title);
    ui.setModifiers(false, false);
    ui.frame();
    EXPECT_TRUE(state.eventManager.keyframeSet["hue"]);
    EXPECT_EQ(state.eventManager.selectedUniform, nullptr) << "a shift-click only marks";
    EXPECT_TRUE(ui.findText("hue [K]", Title));
    EXPECT_TRUE(ui.findText("Keyframe", Title));

    ui.clickText("flash", Title);
    ui.frame();
    EXPECT_EQ(state.eventManager.selectedVariableName, "flash");
    ASSERT_NE(state.eventManager.selectedUniform, nullptr);
    EXPECT_EQ(state.eventManager.selectedUniform->name, "flash");
    EXPECT_TRUE(ui.findText("5 control points (Beat & Value)", Title)) << "the value table of the selection";

    // "Add" keys every marked variable at the current beat.
    shell().currentBeat = 8;
    ui.frame();
    ui.clickText("Add", Title);
    const ControlPointList& hue = event("backdrop").variable("hue");
    ASSERT_EQ(hue.points.size(), 5u);
    EXPECT_FLOAT_EQ(hue.points[1].beat, 8.0f) << "added in beat order";
}

TEST_F(EventManagerWindow, ThePropertiesWaitWhileTheShaderEditorsUniformDialogIsOpen) {
    select("backdrop");
    ASSERT_TRUE(ui.findText("hue", Title));
    state.shaderEditor.uniformDialogOpen = true;
    ui.frame();
    EXPECT_FALSE(ui.findText("hue", Title));
    state.shaderEditor.uniformDialogOpen = false;
    ui.frame();
    EXPECT_TRUE(ui.findText("hue", Title));
}

TEST_F(EventManagerWindow, OverridingAGroupMembersVariableCopiesItIntoTheGroupEvent) {
    select("burst_cyan");
    const auto amount = ui.findText("burst_rings.amount", Title);
    ASSERT_TRUE(amount);
    EXPECT_EQ(event("burst_cyan").findVariable("burst_rings.amount"), nullptr);
    ui.click(ImVec2(amount->Min.x - 20, amount->GetCenter().y));  // its "##override1" box
    ui.frame();
    const ControlPointList* copy = event("burst_cyan").findVariable("burst_rings.amount");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->points.size(), 3u) << "the member's own three points";
    EXPECT_EQ(copy->mode, InterpolationMode::Linear);

    // Unticking erases the override; the member keeps its own.
    ui.click(
        ImVec2(ui.findText("burst_rings.amount", Title)->Min.x - 20, ui.textCentre("burst_rings.amount", Title).y));
    EXPECT_EQ(event("burst_cyan").findVariable("burst_rings.amount"), nullptr);
    EXPECT_EQ(event("burst_rings").variable("amount").points.size(), 3u);
}

TEST_F(EventManagerWindow, AValueTableExportedToCsvImportsBack) {
    select("backdrop");
    ui.clickText("warp", Title);
    ui.frame();
    ui.clickText("Export", Title);
    ASSERT_TRUE(fs::exists("resources/warp.csv"));

    ControlPointList& warp = event("backdrop").variable("warp");
    const std::vector<ControlPoint> before = warp.points;
    warp.points.resize(2);
    warp.points[1].value = 0.0f;
    ui.frame();
    ui.clickText("Import", Title);
    ASSERT_EQ(warp.points.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(warp.points[i].beat, before[i].beat) << i;
        EXPECT_FLOAT_EQ(warp.points[i].value, before[i].value) << i;
    }
    EXPECT_EQ(warp.mode, InterpolationMode::Smooth) << "the mode stays";
}

TEST_F(EventManagerWindow, CameraRecordingWritesTheFreeCameraIntoThePoints) {
    shell().currentBeat = 29;  // cube starts at 24: relative 5, so the points at relative 4
    select("cube");
    ui.clickText("WSAD Camera Control", Title);
    EXPECT_EQ(demo->cameraControlEvent, &event("cube"));
    EXPECT_NEAR(state.camera.position.y, 1.0833f - 0.0792f, 0.01f) << "the camera jumped to the recorded path";

    state.camera.position = {5, 6, 7};
    state.camera.rotation = {0, 0, 0};
    ui.frame();
    const Event& cube = event("cube");
    EXPECT_FLOAT_EQ(cube.controlPoints.at("camera_position_x").points[2].value, 5.0f);
    EXPECT_FLOAT_EQ(cube.controlPoints.at("camera_position_z").points[2].value, 7.0f);
    EXPECT_FLOAT_EQ(cube.controlPoints.at("camera_position_x").points[3].value, 0.5072f) << "later points stay";

    ui.clickText("WSAD Camera Control", Title);
    EXPECT_EQ(demo->cameraControlEvent, nullptr);
}

// Recording writes only what the user flies: ticking, seeking with "Go" or the playhead and
// playing leave the points as they were, and the camera follows the recorded path instead.
TEST_F(EventManagerWindow, CameraRecordingWritesFlightsOnlyNeverASeek) {
    shell().currentBeat = 30;
    select("cube");
    const std::string before = jsonProjectText(*demo, false);
    const uint64_t revision = demo->revision;
    ui.clickText("WSAD Camera Control", Title);
    ui.frames(2);
    ui.clickText("Go", Title);
    ui.frames(3);
    for (float beat : {26.0f, 40.0f, 33.5f}) {
        shell().currentBeat = beat;
        ui.frames(2);
    }
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), before), "") << "seeking wrote camera keys";
    EXPECT_EQ(demo->revision, revision);

    // A flight at beat 29 writes the points at relative beat 4; seeking afterwards takes the
    // camera back onto the path and writes nothing at the new beat.
    shell().currentBeat = 29;
    ui.frames(2);
    Event& cube = event("cube");
    ControlPointList& x = cube.variable("camera_position_x");
    const float later = x.points[8].value;  // relative beat 16
    state.camera.position += glm::vec3(1.0f, 0.0f, 0.0f);
    const float flown = state.camera.position.x;
    ui.frame();
    EXPECT_FLOAT_EQ(x.points[2].value, flown);
    shell().currentBeat = 40;
    ui.frames(3);
    EXPECT_FLOAT_EQ(x.points[8].value, later) << "the stale camera went into the keys at the new beat";
    EXPECT_FLOAT_EQ(x.points[2].value, flown);
    EXPECT_NEAR(state.camera.position.x, cube.valueAt(x, 40), 1e-4f) << "the camera left the recorded path";
    ui.clickText("WSAD Camera Control", Title);
}

// Ticking the camera control adds nothing to the event; the camera variables are listed like
// the uniforms, the recorded ones with their curves and tables, the missing ones as constants
// holding the scene's camera value, which join the event only when edited.
TEST_F(EventManagerWindow, CameraControlAddsNoVariablesAndTheCameraCurvesAreListedAndEditable) {
    shell().currentBeat = 29;
    select("cube");
    auto names = [this] {
        std::string list;
        for (const auto& [name, variable] : event("cube").controlPoints) list += name + " ";
        return list;
    };
    const std::string before = names();
    ui.clickText("WSAD Camera Control", Title);
    ui.frames(2);
    EXPECT_EQ(names(), before) << "ticking the box added variables";
    EXPECT_EQ(event("cube").controlPoints.size(), 5u);
    EXPECT_TRUE(ui.findText("5 variables", Title));
    for (const char* name :
         {"camera_position_x", "camera_position_y", "camera_position_z", "camera_direction_x", "camera_up_y"})
        EXPECT_TRUE(ui.findText(name, Title)) << name << " is not listed";
    ui.clickText("WSAD Camera Control", Title);

    ui.clickText("camera_position_y", Title);
    ui.frame();
    EXPECT_TRUE(ui.findText("control points (Beat & Value)", Title)) << "no table for a recorded camera curve";

    // "Automate" on the missing camera_direction_x row: it joins the event as a curve that
    // starts from the scene camera's direction (0).
    const auto row = ui.findText("camera_direction_x", Title);
    ASSERT_TRUE(row);
    // The row's label starts at the pane's padding (8); the button sits at 166 from its left.
    ui.click(ImVec2(row->Min.x - 8 + 166 + 25, row->GetCenter().y));
    ui.frame();
    const ControlPointList* direction = event("cube").findVariable("camera_direction_x");
    ASSERT_NE(direction, nullptr) << "editing the row did not add the variable";
    EXPECT_EQ(direction->points.size(), 2u);
    EXPECT_EQ(event("cube").findVariable("camera_direction_y"), nullptr);
}

// A camera curve's plot range follows its points: a value that stretched it, taken back, takes
// the stretch with it.
TEST_F(EventManagerWindow, ACameraPlotsRangeFollowsItsPoints) {
    shell().currentBeat = 29;
    select("cube");
    ui.frames(2);
    const auto range = [&] {
        const UniformDef& def = state.eventManager.cameraRowDefinitions.at("camera_position_y");
        return std::make_pair(def.minValue, def.maxValue);
    };
    const auto original = range();
    ControlPoint& point = event("cube").controlPoints.at("camera_position_y").points.at(1);
    const float before = point.value;
    point.value = 500.0f;
    ui.frames(2);
    EXPECT_GE(range().second, 500.0f) << "the range holds the new value";
    point.value = before;  // as an undo puts it back
    ui.frames(2);
    EXPECT_EQ(range(), original) << "the stretch stayed after the value went";
}

TEST_F(EventManagerWindow, TheListFiltersLoopsAndDeletes) {
    EXPECT_TRUE(ui.findText("10 Events", Title));
    ui.click(ImVec2(ui.textCentre("Filter Events", Title)));
    ui.typeText("text");
    ui.frame();
    EXPECT_TRUE(ui.findText("intro_text", Title));
    EXPECT_FALSE(ui.findText("backdrop", Title));
    ui.clickText("Show All", Title);
    ui.frame();
    EXPECT_TRUE(ui.findText("backdrop", Title));

    select("burst_rings");
    ui.clickText("Loop", Title);
    EXPECT_EQ(shell().loopEvent, &event("burst_rings"));
    ui.frame();
    EXPECT_TRUE(ui.findText("Stop burst_rings", Title));

    ui.clickText("Delete", Title);
    EXPECT_EQ(demo->events.size(), 9u);
    EXPECT_EQ(shell().loopEvent, nullptr) << "the loop left with the event";
    EXPECT_EQ(state.eventManager.selectedEvent, nullptr);
    EXPECT_TRUE(demo->eventGroups[0]->events.size() == 1u) << "and its group membership";
    ui.frame();
    EXPECT_TRUE(ui.findText("Loop", Title));
}

// Every in-place edit of the properties is one history entry per gesture, and undoing it gives
// back the project as it was, byte for byte in its saved form.
TEST_F(EventManagerWindow, PropertyGesturesAreUndoneAndRedoneOneAtATime) {
    attachHistory(state, *demo);
    shell().currentBeat = 4;
    select("burst_rings");
    const std::string original = jsonProjectText(*demo, false);

    ui.click(ImVec2(propertiesPane()->Pos.x + 166 + 20, ui.textCentre("hue", Title).y));  // Automate
    ui.frame();
    const std::string automated = jsonProjectText(*demo, false);
    ASSERT_NE(automated, original);
    const ImRect plot = plotOf("hue");
    ui.drag(plot.GetCenter(), ImVec2(plot.Min.x + plot.GetWidth() * 0.75f, plot.Min.y + plot.GetHeight() * 0.25f));
    ui.frame();
    const std::string dragged = jsonProjectText(*demo, false);
    ASSERT_NE(dragged, automated);
    EXPECT_EQ(state.history.undoCount(), 2u) << "a drag over ten frames is one entry";
    EXPECT_EQ(state.history.undoLabel(), "Edit \"hue\" of event \"burst_rings\"");

    // Marking both variables and keying them at beat 6 is one more entry.
    for (const char* key : {"amount", "hue"}) {
        ui.setModifiers(false, true);
        ui.clickText(key, Title);
        ui.setModifiers(false, false);
        ui.frame();
    }
    shell().currentBeat = 6;
    ui.frame();
    ui.clickText("Add", Title);
    ui.frame();
    EXPECT_EQ(state.history.undoCount(), 3u);
    const std::string keyed = jsonProjectText(*demo, false);

    undoCommand(state, *demo);
    ui.frame();
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), dragged), "");
    undoCommand(state, *demo);
    ui.frame();
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), automated), "");
    undoCommand(state, *demo);
    ui.frame();
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), original), "");
    redoCommand(state, *demo);
    redoCommand(state, *demo);
    redoCommand(state, *demo);
    ui.frame();
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), keyed), "");
    EXPECT_EQ(state.history.undoCount(), 3u) << "redrawing after an undo records nothing";
    setProjectEditRecorder(nullptr);
}

TEST_F(EventManagerWindow, ACameraFlightRecordedIntoTheEventIsOneEntry) {
    attachHistory(state, *demo);
    shell().currentBeat = 29;
    double now = 0.0;
    // One frame of the shell: the windows, then the flight's gesture on the UI's clock.
    auto shellFrame = [&] {
        ui.frame();
        now += 1.0 / 60.0;
        followCameraGesture(state, *demo, now);
    };
    auto standStill = [&](double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) shellFrame();
    };
    select("cube");
    ui.clickText("WSAD Camera Control", Title);
    standStill(1.5);  // the camera's jump onto the path is an entry of its own
    const std::string before = jsonProjectText(*demo, false);
    const std::size_t entries = state.history.undoCount();

    // W, a short pause with no key down, then D: one flight.
    for (int step = 1; step <= 5; ++step) {
        state.camera.position = {float(step), 6, 7};
        shellFrame();
    }
    standStill(0.3);
    for (int step = 1; step <= 5; ++step) {
        state.camera.position = {5, 6, 7.0f + float(step)};
        shellFrame();
    }
    EXPECT_EQ(state.history.undoCount(), entries) << "the flight ended while it went on";
    standStill(1.5);
    EXPECT_FLOAT_EQ(event("cube").controlPoints.at("camera_position_x").points[2].value, 5.0f);
    EXPECT_FLOAT_EQ(event("cube").controlPoints.at("camera_position_z").points[2].value, 12.0f);
    EXPECT_EQ(state.history.undoCount(), entries + 1);
    undoCommand(state, *demo);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), before), "");

    // A flight during which the window is closed is recorded all the same.
    state.camera.position = {9, 6, 7};
    shellFrame();
    ui.setDraw([] {});
    standStill(1.5);
    EXPECT_EQ(state.history.undoCount(), entries + 1);
    EXPECT_FLOAT_EQ(event("cube").controlPoints.at("camera_position_x").points[2].value, 9.0f);
    undoCommand(state, *demo);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), before), "");
    setProjectEditRecorder(nullptr);
}

// Typed key by key, "1e39" passes through 1 and 1000 on its way: none of them reaches the event
// or the project before the value is complete, and the refused value leaves the end it had.
TEST_F(EventManagerWindow, ANumberTypedKeyByKeyIsTakenOnlyWhenComplete) {
    select("cube");
    Event& cube = event("cube");
    const float projectEnd = demo->tempo.endBeat;
    const std::string before = jsonProjectText(*demo, false);
    ui.frame();
    const auto row = ui.findText("cube", Title);
    ASSERT_TRUE(row);
    const ImVec2 end(row->Min.x + 150 + 110 + 30, row->GetCenter().y);
    auto typeInto = [&](ImVec2 field, const std::string& text) {
        ui.click(field);
        ui.setModifiers(true, false);
        ui.pressKey(SDL_SCANCODE_A);
        ui.setModifiers(false, false);
        for (char c : text) {
            ui.typeText(std::string(1, c));
            ui.frame();
            EXPECT_EQ(cube.endBeat, 48.0f) << "taken before complete, at '" << c << "'";
        }
    };
    typeInto(end, "1e39");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_EQ(cube.endBeat, 48.0f);
    EXPECT_EQ(demo->tempo.endBeat, projectEnd);
    EXPECT_EQ(test::difference(jsonProjectText(*demo, false), before), "");
    EXPECT_NE(currentStatus().find("finite"), std::string::npos) << currentStatus();

    // Leaving the field by a click elsewhere completes the edit too.
    typeInto(end, "52");
    ui.click(ui.textCentre("cube", Title));
    ui.frames(2);
    EXPECT_EQ(cube.endBeat, 52.0f);
}

// What a person types into an event's beat fields, and what the event keeps: nothing that a
// save could not write and a load read back, and never an end before the start.
TEST_F(EventManagerWindow, EventBeatFieldsKeepOnlyValuesThatSurviveASave) {
    enum Field { Start, End, Length };
    struct Case {
        Field field;
        const char* typed;
        float start, end;    // what "cube" (24 to 48) holds afterwards
        const char* status;  // a part of the status text
    } cases[] = {
        {End, "1e39", 24, 48, "finite"},
        {Start, "1e39", 24, 48, "finite"},
        {End, "-20", 24, 24, "cannot end before it starts"},
        {Start, "-10", 0, 48, "set to 0"},
        {Start, "100", 100, 124, "moved to 124"},
        {Length, "-5", 24, 24, "cannot end before it starts"},
        {Length, "1e39", 24, 48, "finite"},
    };
    select("cube");
    Event& cube = event("cube");
    for (const Case& c : cases) {
        const std::string name = std::string(c.field == Start ? "Start"
                                             : c.field == End ? "End"
                                                              : "Length") +
                                 " " + c.typed;
        cube.startBeat = 24;
        cube.endBeat = 48;
        setStatus("");
        ui.frame();
        // The row's fields follow its 150 wide name; "Length" is written right of its field.
        const auto row = ui.findText("cube", Title);
        ASSERT_TRUE(row);
        ImVec2 field;
        if (c.field == Start) field = ImVec2(row->Min.x + 150 + 30, row->GetCenter().y);
        if (c.field == End) field = ImVec2(row->Min.x + 150 + 110 + 30, row->GetCenter().y);
        if (c.field == Length)
            field = ImVec2(ui.findText("Length", Title)->Min.x - 100, ui.textCentre("Length", Title).y);
        ui.replaceText(field, c.typed);
        ui.pressKey(SDL_SCANCODE_RETURN);
        ui.frames(2);
        EXPECT_EQ(cube.startBeat, c.start) << name;
        EXPECT_EQ(cube.endBeat, c.end) << name;
        EXPECT_NE(currentStatus().find(c.status), std::string::npos) << name << ": " << currentStatus();
    }
    // An end after the start is taken as typed, without a word.
    cube.startBeat = 24;
    cube.endBeat = 48;
    setStatus("");
    ui.frame();
    const auto row = ui.findText("cube", Title);
    ASSERT_TRUE(row);
    ui.replaceText(ImVec2(row->Min.x + 150 + 110 + 30, row->GetCenter().y), "40");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_EQ(cube.endBeat, 40.0f);
    EXPECT_EQ(currentStatus(), "");
}

// A font texture's row of an event that sets no text for it yet shows a text to type over at
// once; the typed text becomes the event's variable.
TEST_F(EventManagerWindow, AFontTexturesRowWithoutATextOffersOneToType) {
    Event& intro = event("intro_text");
    intro.controlPoints.erase("title_text");
    select("intro_text");
    ui.clickText("title_text", Title);
    ui.frames(2);
    ASSERT_TRUE(ui.findText("1 control points (Beat & Text)", Title)) << "no text to type into";
    EXPECT_EQ(intro.findVariable("title_text"), nullptr) << "looking added a variable";

    const ImRect current = *ui.findText("Current", Title);
    ui.replaceText(ImVec2(current.Max.x + 60, current.GetCenter().y), "HELLO");
    ui.frames(2);
    const ControlPointList* text = intro.findVariable("title_text");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->points.size(), 1u);
    EXPECT_EQ(text->points[0].text, "HELLO");
}

// A long list draws only the rows in view. A row scrolled into view is edited as any other, and
// a field being typed in finishes (with its check) even after the list was scrolled away from it.
TEST_F(EventManagerWindow, ALongListDrawsOnlyTheRowsInViewYetItsFieldsStillEdit) {
    Effect* effect = demo->effects.front().get();
    for (int i = 0; i < 1000; ++i)
        addObject(*demo, std::make_unique<Event>("many " + std::to_string(i), effect, 10.0f + i, 14.0f + i));
    ui.frames(2);
    EXPECT_TRUE(ui.findText("1010 Events", Title));
    EXPECT_TRUE(ui.findText("backdrop", Title));
    EXPECT_FALSE(ui.findText("many 999", Title));
    EXPECT_LT(state.eventManager.drawnEventRows, 80) << "rows out of view were drawn";

    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* w : ui.context()->Windows)
        if (w->Active && std::strstr(w->Name, "EventSelectables")) list = w;
    ASSERT_NE(list, nullptr);
    ImGui::SetScrollY(list, list->ScrollMax.y);
    ui.frames(2);
    EXPECT_FALSE(ui.findText("backdrop", Title));
    const auto last = ui.findText("many 999", Title);
    ASSERT_TRUE(last) << "the end of the list is not drawn when scrolled to";
    EXPECT_LT(state.eventManager.drawnEventRows, 80);
    ui.replaceText(ImVec2(last->Min.x + 150 + 110 + 30, last->GetCenter().y), "1500");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_EQ(event("many 999").endBeat, 1500.0f);

    // A start typed in, and the list scrolled back to its top before Return.
    const auto row = ui.findText("many 990", Title);
    ASSERT_TRUE(row);
    setStatus("");
    ui.replaceText(ImVec2(row->Min.x + 150 + 30, row->GetCenter().y), "-10");
    ImGui::SetScrollY(list, 0.0f);
    ui.frames(2);
    EXPECT_TRUE(ui.findText("backdrop", Title));
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_EQ(event("many 990").startBeat, 0.0f) << "the start was not checked once finished";
    EXPECT_NE(currentStatus().find("set to 0"), std::string::npos) << currentStatus();
}

TEST_F(EventManagerWindow, HidingAnEventFromItsListRowIsUndone) {
    attachHistory(state, *demo);
    const auto row = ui.findText("hit_text", Title);
    ASSERT_TRUE(row);
    ui.click(ImVec2(row->Min.x - 14, row->GetCenter().y));  // its visibility box
    ui.frame();
    ASSERT_FALSE(event("hit_text").visible);
    EXPECT_EQ(state.history.undoLabel(), "Hide event \"hit_text\"");
    undoCommand(state, *demo);
    EXPECT_TRUE(event("hit_text").visible);
    setProjectEditRecorder(nullptr);
}

}  // namespace
}  // namespace velloran
