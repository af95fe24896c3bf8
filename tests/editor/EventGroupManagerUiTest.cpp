// The Event Group Manager driven through UI frames: selecting, renaming, deleting groups and
// members, and placing a group on the timeline.

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <memory>

#include "editor/EditorState.h"
#include "editor/EventGroupManager.h"
#include "editor/GroupCommands.h"
#include "persistence/JsonValue.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "tests/support/UiHarness.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {
namespace {

// The same string names the window in Begin and limits the text searches to it. The dialog of "Add
// as Event" is searched without it.
constexpr const char* Title = "Event Group Manager";

// Gives each test its own project, editor state and UI. The project holds two hidden events, a
// group that lists them as a, b, a, an empty group of the same name, and an event that plays the
// first group. The draw callback runs the manager on state and demo in every frame, so a test acts
// through ui or on the project and then reads the result from state and demo.
class GroupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        a = addEvent("intro", 8, 24, false);
        b = addEvent("flash", 12, 16, false);
        auto burst = std::make_unique<EventGroup>("burst", std::vector<Event*>{a, b, a});
        group = addObject(demo, std::move(burst));
        addObject(demo, std::make_unique<EventGroup>("burst", std::vector<Event*>{}));  // same name, no members
        groupEvent = addObject(demo, std::make_unique<Event>("burst at 100", group, 100.0f, 116.0f));
        // Passes project edits on to the editor state, so that it can drop pointers to an object
        // that leaves the project. The lambda captures the fixture, which is why TearDown has to
        // remove it.
        setProjectEditListener([this](ObjectKind kind, const void* object) { forgetObject(state, kind, object); });
        ui.setDraw([this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 400));
            ImGui::Begin(Title);
            drawEventGroupManager(state, demo);
            ImGui::End();
        });
        // Draws before the test body starts, so that there is text to search for and the manager
        // has already made its default selection.
        ui.frames(2);
    }
    // An empty listener replaces the one that captured this fixture. Without it, a project edit
    // after this test would call into a destroyed object.
    void TearDown() override { setProjectEditListener({}); }

    // The demo owns the event and the returned pointer only refers to it. The cast picks the
    // Effect constructor, since a bare nullptr would also fit the overloads for groups and
    // samples.
    Event* addEvent(const char* name, float start, float end, bool visible) {
        Event* event = addObject(demo, std::make_unique<Event>(name, static_cast<Effect*>(nullptr), start, end));
        event->visible = visible;
        return event;
    }

    Demo demo;
    EditorState state;
    test::UiHarness ui;
    Event* a = nullptr;
    Event* b = nullptr;
    EventGroup* group = nullptr;
    Event* groupEvent = nullptr;
};

TEST_F(GroupWindow, TheFirstGroupIsSelectedAndListsItsMembers) {
    EXPECT_EQ(state.eventGroupManager.selected, group);
    EXPECT_TRUE(ui.findText("2 Groups", Title));
    EXPECT_TRUE(ui.findText("3 Events", Title)) << "a member listed twice counts twice";
    EXPECT_TRUE(ui.findText("flash", Title));
}

TEST_F(GroupWindow, GroupsOfTheSameNameAreSelectedApart) {
    // The second "burst" row sits one line below the first.
    const auto first = ui.findText("burst", Title);
    ASSERT_TRUE(first);
    ui.click(ImVec2(first->GetCenter().x, first->GetCenter().y + ImGui::GetTextLineHeightWithSpacing()));
    ui.frame();
    // The pointers are compared because the two names are equal and could not tell the groups
    // apart.
    EXPECT_EQ(state.eventGroupManager.selected, demo.eventGroups[1].get());
    EXPECT_TRUE(ui.findText("0 Events", Title));
}

TEST_F(GroupWindow, ARequestFromAnotherWindowSelectsThatGroup) {
    // Nothing is clicked here: the request is stored first and shows in the window once the next
    // frame is drawn.
    selectObject(state, demo, ObjectKind::EventGroup, demo.eventGroups[1].get());
    ui.frame();
    EXPECT_EQ(state.eventGroupManager.selected, demo.eventGroups[1].get());
    EXPECT_TRUE(ui.findText("0 Events", Title)) << "the inspector shows it";
}

TEST_F(GroupWindow, AddAsEventPlacesTheGroupFromBeatZeroOverItsMembersSpan) {
    ui.clickText("Add as Event", Title);
    ui.frame();
    ui.click(ui.textCentre("Event name"));  // the field left of its label
    // The input lies left of its label, so a point 100 pixels left of the label's centre falls
    // inside the field and gives it the keyboard.
    ui.click(ImVec2(ui.textCentre("Event name").x - 100, ui.textCentre("Event name").y));
    ui.typeText("again");
    ui.clickText("OK");
    ASSERT_EQ(demo.events.size(), 4u);
    const Event& added = *demo.events.back();
    EXPECT_EQ(added.name, "again");
    EXPECT_EQ(added.group, group);
    EXPECT_EQ(added.startBeat, 0.0f);
    // The length is the latest end minus the earliest start, 24 - 8 = 16, and the event is placed
    // from beat 0.
    EXPECT_EQ(added.endBeat, 16.0f) << "members span beats 8 to 24";
    EXPECT_TRUE(state.eventGroupManager.newGroupEventName.empty());
    EXPECT_EQ(state.eventManager.selectedEvent, &added) << "the new event is selected";

    Event* empty = addGroupAsEvent(demo, *demo.eventGroups[1], "nothing");
    EXPECT_EQ(empty->startBeat, 0.0f);
    EXPECT_EQ(empty->endBeat, 64.0f) << "a group without members keeps 0 to 64";
}

TEST_F(GroupWindow, CancelAddsNothing) {
    ui.clickText("Add as Event", Title);
    ui.frame();
    ui.clickText("Cancel");
    ui.frame();
    EXPECT_EQ(demo.events.size(), 3u);
    EXPECT_FALSE(ui.findText("Event name"));
}

TEST_F(GroupWindow, DeletingAMemberLeavesTheEventInTheProject) {
    const auto row = ui.findText("flash", Title);
    ASSERT_TRUE(row);
    ui.click(ImVec2(row->Max.x + 150, row->GetCenter().y));  // its "Delete", right of the 150-wide name
    ASSERT_EQ(group->events.size(), 2u);
    // Removing the middle entry of a, b, a leaves both entries of a, so removal goes by row and
    // keeps the order of the rest.
    EXPECT_EQ(group->events[0], a);
    EXPECT_EQ(group->events[1], a);
    EXPECT_EQ(demo.events.size(), 3u);
    EXPECT_FALSE(b->visible) << "still hidden";
}

TEST_F(GroupWindow, RenamingAGroupChangesWhatItsEventsSave) {
    const auto label = ui.findText("Name", Title);
    ASSERT_TRUE(label);
    // The field starts below its label, so the click goes 40 pixels right of the label's left edge
    // and half a line plus 4 pixels below it. The text is typed but not yet confirmed, and the
    // group keeps its old name until Return.
    ui.replaceText(ImVec2(label->Min.x + 40, label->Max.y + ImGui::GetTextLineHeightWithSpacing() / 2 + 4), "storm");
    EXPECT_EQ(group->name, "burst") << "renamed before the name was complete";
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frame();
    EXPECT_EQ(group->name, "storm");
    EXPECT_GT(demo.revision, 0u);
    // The event itself was not edited. It refers to the group by pointer, so saving it picks up
    // the group's current name.
    const std::string saved = groupEvent->toJson(false).dump(1, "  ");
    EXPECT_NE(saved.find("storm"), std::string::npos) << saved;
}

TEST_F(GroupWindow, DeletingAGroupClearsItsEventsAndTheSelection) {
    ui.clickText("Delete", Title);
    ASSERT_EQ(demo.eventGroups.size(), 1u);
    EXPECT_EQ(groupEvent->group, nullptr) << "no event keeps a reference to a deleted group";
    EXPECT_EQ(demo.events.size(), 3u) << "members stay in the project";
    ui.frame();
    EXPECT_EQ(state.eventGroupManager.selected, demo.eventGroups[0].get()) << "the first group is selected again";
}

TEST_F(GroupWindow, TheSelectionStaysOnItsGroupWhenAnEarlierOneLeaves) {
    EventGroup* third = addObject(demo, std::make_unique<EventGroup>("third", std::vector<Event*>{b}));
    EventGroup* second = demo.eventGroups[1].get();
    selectObject(state, demo, ObjectKind::EventGroup, second);
    ui.frame();
    // The groups are burst, burst, third. Removing the first moves the second into row 0 and third
    // into row 1, where the selection was, so a selection kept as a row number would now show
    // third.
    removeObject(demo, ObjectKind::EventGroup, 0);
    ui.frames(2);
    EXPECT_EQ(state.eventGroupManager.selected, second) << "not the group that moved into its row";
    EXPECT_NE(state.eventGroupManager.selected, third);
    EXPECT_TRUE(ui.findText("0 Events", Title)) << "the inspector shows the second group";
}

}  // namespace
}  // namespace velloran
