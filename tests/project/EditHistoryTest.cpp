/*
 * Checks that project edits can be undone and redone without loss, and that the history keeps
 * track of whether the project has unsaved changes. Edit functions such as removeObject take no
 * history argument; they reach it through the recorder set with setProjectEditRecorder, while a
 * plain field change is handed over with recordValue. Edits made between beginGesture and
 * endGesture become a single entry. The tests mostly take a JSON dump before and after an edit,
 * step through undo and redo, and compare the dumps, adding pointer checks where object identity
 * matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "persistence/JsonValue.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/EditHistory.h"
#include "project/ProjectEdits.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "tests/project/CrossReferencedProject.h"
#include "tests/support/TestSupport.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

using namespace velloran;

namespace {

// Two project states count as equal when these texts match. The text can't show whether a restored
// object is the same instance, so that is tested separately with pointers.
std::string dumpOf(Demo& demo) { return demo.toJson(false).dump(1, "  "); }

using test::difference;

// The cross-referenced project with a history listening to its edits.
class EditHistoryTest : public ::testing::Test {
protected:
    // Also called by hand for each case of the table test, so it must work repeatedly. The reset
    // drops entries that belong to the previous project and makes the new one the unchanged
    // starting point.
    void SetUp() override {
        demo = test::makeCrossReferencedProject();
        history.reset(*demo);
        setProjectEditRecorder(&history);
    }
    void TearDown() override {
        // The recorder is a raw pointer to a fixture member, so it has to be cleared before the
        // fixture is destroyed.
        setProjectEditRecorder(nullptr);
        // The shell state outlives the test's project; without this it would keep pointing at an
        // event destroyed with the demo.
        shell().loopEvent = nullptr;
    }

    // Declared before the history, so it is destroyed after it.
    std::unique_ptr<Demo> demo;
    EditHistory history;
};

// Sets the begin beat of event `index` as a window's field would, recorded as one value.
void setStartBeat(EditHistory& history, Demo& demo, std::size_t index, float beat) {
    Event& event = *demo.events[index];
    // Read before the write below, since this old value is what undo has to put back.
    const float before = event.startBeat;
    event.startBeat = beat;
    // The direct write bypasses the recorder, so the change is announced here and its entry is
    // made by recordValue.
    markChanged(demo);
    history.recordValue(demo, "Change start beat", event.startBeat, before);
}

}  // namespace

// Each kind of edit: undo gives back the project as it was before, redo the one after,
// compared on the complete JSON of the project.
TEST_F(EditHistoryTest, EveryKindOfEditUndoesAndRedoesToTheSameProject) {
    struct Case {
        const char* name;
        const char* label;  // the Edit menu's "Undo <label>"
        // Receives the history too, because gestures and single values are recorded by calling it
        // directly.
        std::function<void(EditHistory&, Demo&)> edit;
    } cases[] = {
        {"add effect", "Add effect \"new one\"",
         [](EditHistory&, Demo& d) { addObject(d, std::make_unique<Effect>("new one")); }},
        {"insert event", "Add event \"first\"",
         [](EditHistory&, Demo& d) {
             // Index 0 puts the new event ahead of all the others, so undo must also restore their
             // positions.
             insertObject(d, std::make_unique<Event>("first", d.effects[1].get(), 1.0f, 2.0f), 0);
         }},
        {"remove effect", "Delete effect \"input\"",
         [](EditHistory&, Demo& d) { removeObject(d, ObjectKind::Effect, 0); }},
        {"remove program", "Delete shader \"resources/a.frag\"",
         [](EditHistory&, Demo& d) { removeObject(d, ObjectKind::ShaderProgram, 0); }},
        {"remove event", "Delete event \"intro\"",
         [](EditHistory&, Demo& d) { removeObject(d, ObjectKind::Event, 0); }},
        {"remove model", "Delete model \"resources/box.gltf.glb\"",
         [](EditHistory&, Demo& d) { removeObject(d, ObjectKind::Model, 0); }},
        {"move event", "Move event \"intro\" down",
         [](EditHistory&, Demo& d) { moveObject(d, ObjectKind::Event, 0, 4); }},
        {"swap effects", "Swap effect \"main\" with \"blur\"",
         [](EditHistory&, Demo& d) { swapObjects(d, ObjectKind::Effect, 1, 2); }},
        {"rename scene", "Rename scene \"far\" to \"distant\"",
         [](EditHistory&, Demo& d) { renameObject(d, ObjectKind::Scene, 1, "distant"); }},
        // A name typed letter by letter is one rename from the old name to the last one.
        {"rename by typing", "Rename effect \"blur\" to \"flash\"",
         [](EditHistory& h, Demo& d) {
             // The five renames pass through "f", "fl", "fla" and "flas", yet the label runs
             // straight from "blur" to "flash".
             h.beginGesture();
             for (const char* name : {"f", "fl", "fla", "flas", "flash"}) renameObject(d, ObjectKind::Effect, 2, name);
             h.endGesture(d);
         }},
        {"append member", "Add event \"outro\" to event group \"chorus\"",
         [](EditHistory&, Demo& d) { appendGroupMember(d, *d.eventGroups[1], d.events[1].get()); }},
        {"remove member", "Remove event \"intro\" from event group \"verse\"",
         [](EditHistory&, Demo& d) { removeGroupMember(d, *d.eventGroups[0], 2); }},
        {"field", "Change start beat", [](EditHistory& h, Demo& d) { setStartBeat(h, d, 1, 20.0f); }},
        // One gesture on several objects of a kind names their count.
        {"remove two events", "Delete 2 events",
         [](EditHistory& h, Demo& d) {
             h.beginGesture();
             // The higher index goes first: removing event 0 first would shift the others down,
             // and index 1 would then hit a different event.
             removeObject(d, ObjectKind::Event, 1);
             removeObject(d, ObjectKind::Event, 0);
             h.endGesture(d);
         }},
        {"add two effects", "Add 2 effects",
         [](EditHistory& h, Demo& d) {
             h.beginGesture();
             addObject(d, std::make_unique<Effect>("one"));
             addObject(d, std::make_unique<Effect>("two"));
             h.endGesture(d);
         }},
        {"a gesture named by its caller", "Move 2 events",
         [](EditHistory& h, Demo& d) {
             h.beginGesture();
             // The given name is the expected label, in place of one derived from the two start
             // beat changes.
             h.nameGesture("Move 2 events");
             setStartBeat(h, d, 0, 3.0f);
             setStartBeat(h, d, 1, 20.0f);
             h.endGesture(d);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh project and an empty history, so indices and labels don't
        // depend on the cases before it.
        SetUp();
        const std::string before = dumpOf(*demo);
        c.edit(history, *demo);
        const std::string after = dumpOf(*demo);
        // An edit that did nothing would make the comparisons below pass without testing anything.
        ASSERT_NE(before, after) << c.name;
        EXPECT_EQ(history.undoLabel(), c.label) << c.name;

        ASSERT_TRUE(history.undo(*demo)) << c.name;
        EXPECT_EQ(difference(dumpOf(*demo), before), "") << c.name << " undone";
        EXPECT_EQ(history.redoLabel(), c.label) << c.name;
        ASSERT_TRUE(history.redo(*demo)) << c.name;
        EXPECT_EQ(difference(dumpOf(*demo), after), "") << c.name << " redone";
        // A second undo shows that the redo left the entry usable in both directions.
        ASSERT_TRUE(history.undo(*demo)) << c.name;
        EXPECT_EQ(difference(dumpOf(*demo), before), "") << c.name << " undone again";
        TearDown();
    }
}

// The effect "input" is drawn by two events, listed as input of two effects (twice in one) and
// reached through groups; undoing its removal gives back the very same object in every slot.
TEST_F(EditHistoryTest, UndoingARemovalBringsBackTheSameObjectInEveryReference) {
    const std::string original = dumpOf(*demo);
    // These addresses are compared after the undo, when the same instances must be back rather
    // than equal copies.
    Effect* const input = demo->effects[0].get();
    Effect* const main = demo->effects[1].get();
    Event* const intro = demo->events[0].get();
    Event* const loop = shell().loopEvent;

    removeObject(*demo, ObjectKind::Effect, 0);
    removeObject(*demo, ObjectKind::Event, 0);  // "intro": groups, loop and camera control
    // The list held input, effect 2 and input again, so dropping both slots of the removed effect
    // leaves one.
    EXPECT_EQ(main->inputEffects.size(), 1u);
    EXPECT_EQ(shell().loopEvent, nullptr);

    // Undo runs in reverse: the event returns first, so it is in the project again when the
    // effect's entry restores references such as intro->effect.
    ASSERT_TRUE(history.undo(*demo));
    ASSERT_TRUE(history.undo(*demo));
    EXPECT_EQ(difference(dumpOf(*demo), original), "");
    EXPECT_EQ(demo->effects[0].get(), input);
    EXPECT_EQ(demo->events[0].get(), intro);
    EXPECT_EQ(intro->effect, input);
    EXPECT_EQ(main->inputEffects, (std::vector<Effect*>{input, demo->effects[2].get(), input}));
    EXPECT_EQ(demo->eventGroups[0]->events[0], intro);
    EXPECT_EQ(shell().loopEvent, loop);
    EXPECT_EQ(demo->cameraControlEvent, intro);
    EXPECT_TRUE(input->program->isLinked()) << "the removed effect's program kept its GL objects";
}

// Every object of every kind, removed through the history, comes back exactly on undo.
TEST_F(EditHistoryTest, EveryRemovalUndoes) {
    const std::string original = dumpOf(*demo);
    const std::size_t total = demo->totalObjects();
    // Index 0 is removed until removeObject throws, which ends the inner loop for that kind. Kinds
    // numbered above 10 would not be visited.
    for (int kind = 10; kind >= 0; --kind) {
        for (;;) {
            try {
                removeObject(*demo, static_cast<ObjectKind>(kind), 0);
            } catch (const std::out_of_range&) {
                break;  // this kind's collection is empty
            }
        }
    }
    EXPECT_EQ(demo->totalObjects(), 0u);
    while (history.undo(*demo)) {}
    EXPECT_EQ(difference(dumpOf(*demo), original), "");
    EXPECT_EQ(history.undoCount(), 0u);
    // Undone entries stay available for redo, so size still counts one per removed object although
    // undoCount is zero.
    EXPECT_EQ(history.size(), total);
}

TEST_F(EditHistoryTest, AGestureOfManyFramesIsOneEntry) {
    const std::string before = dumpOf(*demo);
    history.beginGesture();
    // The beat runs from 17 to 46, one recorded change per frame.
    for (int frame = 1; frame <= 30; ++frame) setStartBeat(history, *demo, 1, 16.0f + static_cast<float>(frame));
    renameObject(*demo, ObjectKind::Event, 1, "dragged");
    history.endGesture(*demo);
    const std::string after = dumpOf(*demo);

    EXPECT_EQ(history.undoCount(), 1u);
    // The gesture mixes start beat changes with a final rename; the label comes from the change
    // that opened it.
    EXPECT_EQ(history.undoLabel(), "Change start beat");
    ASSERT_TRUE(history.undo(*demo));
    EXPECT_EQ(difference(dumpOf(*demo), before), "");
    EXPECT_FALSE(history.canUndo());
    ASSERT_TRUE(history.redo(*demo));
    EXPECT_EQ(difference(dumpOf(*demo), after), "");

    history.beginGesture();
    history.endGesture(*demo);
    EXPECT_EQ(history.undoCount(), 1u) << "a gesture that changed nothing leaves no entry";
}

TEST_F(EditHistoryTest, ANewEditDropsTheRedoSideAndTheOldestEntriesGoPastTheCapacity) {
    setStartBeat(history, *demo, 1, 1.0f);
    setStartBeat(history, *demo, 1, 2.0f);
    ASSERT_TRUE(history.undo(*demo));
    EXPECT_TRUE(history.canRedo());
    // The undo left the beat at 1 with the step to 2 waiting for redo. This rename discards that
    // step, so the redo below fails and the beat stays at 1.
    renameObject(*demo, ObjectKind::Event, 1, "other");
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.redo(*demo));
    EXPECT_EQ(demo->events[1]->startBeat, 1.0f);

    EditHistory small(3);
    setProjectEditRecorder(&small);
    // Five renames into a capacity of three push out the first two entries. Undoing the remaining
    // three goes from "name 4" back to "name 1", the oldest state still reachable.
    for (int i = 0; i < 5; ++i) renameObject(*demo, ObjectKind::Event, 1, "name " + std::to_string(i));
    EXPECT_EQ(small.undoCount(), 3u);
    while (small.undo(*demo)) {}
    EXPECT_EQ(demo->events[1]->name, "name 1");
    // Puts the fixture's history back before the local one goes out of scope and leaves the
    // recorder dangling.
    setProjectEditRecorder(&history);
    EXPECT_GE(EditHistory::DefaultCapacity, 500u);
}

TEST_F(EditHistoryTest, UnsavedChangesFollowTheSavedPlaceInTheHistory) {
    EXPECT_FALSE(history.hasUnsavedChanges());
    renameObject(*demo, ObjectKind::Event, 1, "a");
    EXPECT_TRUE(history.hasUnsavedChanges());
    history.undo(*demo);
    EXPECT_FALSE(history.hasUnsavedChanges()) << "undone back to the loaded project";
    history.redo(*demo);
    // Moves the saved place to after the rename, so from here it is the undo that makes the
    // project differ from the save.
    history.markSaved(*demo);
    EXPECT_FALSE(history.hasUnsavedChanges());
    history.undo(*demo);
    EXPECT_TRUE(history.hasUnsavedChanges()) << "undone past the save";
    history.redo(*demo);
    history.settle(*demo);
    EXPECT_FALSE(history.hasUnsavedChanges()) << "the history's own changes are no unrecorded change";

    // A change the history has no entry for keeps the project changed until the next save.
    markChanged(*demo);
    history.settle(*demo);
    EXPECT_TRUE(history.hasUnsavedChanges());
    renameObject(*demo, ObjectKind::Event, 1, "b");
    // This returns to the saved position, but the unrecorded change has no entry to undo, so the
    // project still counts as changed.
    history.undo(*demo);
    EXPECT_TRUE(history.hasUnsavedChanges());
    history.markSaved(*demo);
    EXPECT_FALSE(history.hasUnsavedChanges());

    // At this point "a" can be undone and "b" redone, so the checks below show that reset clears
    // both sides.
    history.reset(*demo);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.hasUnsavedChanges());
}

// An edit that went around the history leaves entries that no longer fit: the history is
// dropped instead of corrupting the project.
TEST_F(EditHistoryTest, AnEntryThatNoLongerFitsDropsTheHistory) {
    renameObject(*demo, ObjectKind::Event, 1, "a");
    // With no recorder the removals leave no entries, so the history still holds a rename of event
    // 1, which no longer exists.
    setProjectEditRecorder(nullptr);
    while (!demo->events.empty()) removeObject(*demo, ObjectKind::Event, 0);
    setProjectEditRecorder(&history);
    EXPECT_FALSE(history.undo(*demo));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    // With the entries gone, no undo can lead back to the loaded project, so it has to count as
    // changed.
    EXPECT_TRUE(history.hasUnsavedChanges());
}
