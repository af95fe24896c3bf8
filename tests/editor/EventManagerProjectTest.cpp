// The Event Manager's commands on a small project with a built program (hence a GL test):
// uniform rows and constants, overrides of group members, group membership, deleting and
// reordering events.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/EditorState.h"
#include "editor/EventCommands.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "render/UniformDef.h"
#include "tests/editor/ControlPointLists.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {
namespace {

using test::beatsOf;
using test::listOf;

// Checks the editor's event commands by calling them directly on a small demo, without drawing any
// window. The fixture builds that demo from the bottom up, because each object takes a pointer to
// the one before it: program, effect, two events, a group holding the first, and an event that
// draws the group. The raw pointers refer to objects added to the demo, so a test that deletes one
// must not read its pointer afterwards. Each test gets a fresh fixture, but the state behind
// shell() is not part of it.
class Project : public ::testing::Test {
protected:
    void SetUp() override {
        auto program = std::make_unique<ShaderProgram>();
        program->uniformDefs.push_back(std::make_unique<UniformDef>("hue", 0.0f, 1.0f, 0.6f));
        program->uniformDefs.push_back(std::make_unique<UniformDef>("warp", 0.0f, 2.0f, 1.0f));
        shader = addObject(demo, std::move(program));
        effect = addObject(demo, std::make_unique<Effect>("fx", shader));
        a = addObject(demo, std::make_unique<Event>("a", effect, 0.0f, 16.0f));
        b = addObject(demo, std::make_unique<Event>("b", effect, 8.0f, 24.0f));
        // Only a is a member. b stays outside so that tests have an event which can join the group
        // without closing a cycle.
        group = addObject(demo, std::make_unique<EventGroup>("g", std::vector<Event*>{a}));
        groupEvent = addObject(demo, std::make_unique<Event>("ge", group, 32.0f, 48.0f));
    }
    Demo demo;
    ShaderProgram* shader = nullptr;
    Effect* effect = nullptr;
    Event* a = nullptr;
    Event* b = nullptr;
    EventGroup* group = nullptr;
    Event* groupEvent = nullptr;
};

// One member times two uniforms gives two rows, and the key joins the member's name and the
// uniform's with a dot, as in "a.hue".
TEST_F(Project, GroupEventRowsAreKeyedByMemberAndOverridesCopyTheMembersVariable) {
    const std::vector<VariableRow> rows = valueRows(*groupEvent);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "a.hue");
    EXPECT_EQ(rows[0].member, a);

    ControlPointList& own = a->variable("hue");
    own = listOf({{0, 0.2f}, {8, 0.4f}}, InterpolationMode::Smooth);
    own.repeat = true;
    EXPECT_FALSE(isOverridden(*groupEvent, rows[0]));
    ControlPointList empty;
    // Addresses are compared, not contents, since a copy would hold the same points and hide the
    // difference.
    EXPECT_EQ(&rowList(*groupEvent, rows[0], empty), &own) << "unticked, the member's own variable shows";

    setOverride(*groupEvent, rows[0], true);
    ASSERT_TRUE(isOverridden(*groupEvent, rows[0]));
    ControlPointList& copy = rowList(*groupEvent, rows[0], empty);
    EXPECT_NE(&copy, &own);
    EXPECT_EQ(beatsOf(copy), (std::vector<float>{0, 8}));
    EXPECT_EQ(copy.mode, InterpolationMode::Smooth);
    EXPECT_TRUE(copy.repeat);

    // Unticking removes the list that copy refers to, so copy must not be read from here on.
    setOverride(*groupEvent, rows[0], false);
    EXPECT_EQ(groupEvent->findVariable("a.hue"), nullptr);
    EXPECT_EQ(own.points.size(), 2u) << "the member keeps its own";
}

TEST_F(Project, AGroupEventIsNotAddedToAGroupItDraws) {
    EXPECT_FALSE(addEventToGroup(demo, *group, *groupEvent)) << "directly";
    // This builds the chain oe, outer, ge, g. Putting oe into g would close it into a loop,
    // although oe does not draw g itself.
    auto outer = addObject(demo, std::make_unique<EventGroup>("outer", std::vector<Event*>{groupEvent}));
    Event* outerEvent = addObject(demo, std::make_unique<Event>("oe", outer, 0.0f, 8.0f));
    EXPECT_FALSE(addEventToGroup(demo, *group, *outerEvent)) << "through a nested group event";
    EXPECT_EQ(group->events.size(), 1u);

    EXPECT_TRUE(addEventToGroup(demo, *group, *b));
    EXPECT_TRUE(addEventToGroup(demo, *outer, *b));
    // From outer the path runs through ge to g and its events, and never back to outer. The count
    // then is 1 + b + ge again = 3.
    EXPECT_TRUE(addEventToGroup(demo, *outer, *groupEvent)) << "a duplicate member is no cycle";
    EXPECT_EQ(outer->events.size(), 3u);

    EventGroup* made = addEventToNewGroup(demo, *b);
    EXPECT_EQ(made->name, "b group");
    EXPECT_EQ(made->events, std::vector<Event*>{b});
}

TEST_F(Project, DeletingTheSelectedEventLeavesGroupsLoopAndCameraControl) {
    // The command nulls the pointer it is given, so it gets a separate variable. The fixture's a
    // keeps its old value and is not followed after the deletion.
    Event* selected = a;
    shell().loopEvent = a;
    demo.cameraControlEvent = a;
    deleteSelectedEvent(demo, selected);
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(demo.events.size(), 2u);
    EXPECT_TRUE(group->events.empty());
    EXPECT_EQ(shell().loopEvent, nullptr);
    EXPECT_EQ(demo.cameraControlEvent, nullptr);
}

TEST_F(Project, UpAndDownSwapWithTheNeighbourAndTheSelectionFollows) {
    // The order starts as a, b, ge, so one step up puts b at index 0.
    moveSelectedEvent(demo, b, -1);
    EXPECT_EQ(demo.events[0].get(), b);
    moveSelectedEvent(demo, b, -1);
    EXPECT_EQ(demo.events[0].get(), b) << "the first stays first";
    moveSelectedEvent(demo, b, +1);
    EXPECT_EQ(demo.events[1].get(), b);
}

TEST_F(Project, TickingCameraControlMovesTheFreeCameraToTheRecordedPosition) {
    // Point beats count from the event's start. As a starts at 0, beat 6 of the demo is also beat
    // 6 of this curve.
    a->variable("camera_position_x") = listOf({{0, 1}, {4, 2}, {8, 3}});
    FreeCamera camera;
    setCameraControl(demo, a, camera, 6.0f);  // halfway from 2 to 3
    EXPECT_EQ(demo.cameraControlEvent, a);
    EXPECT_FLOAT_EQ(camera.position.x, 2.5f);
    EXPECT_FLOAT_EQ(camera.position.y, 0.0f) << "a variable without points reads 0";
    setCameraControl(demo, nullptr, camera, 6.0f);
    EXPECT_EQ(demo.cameraControlEvent, nullptr);
}

}  // namespace
}  // namespace velloran
