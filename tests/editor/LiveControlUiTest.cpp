// The Live Control window over the showcase: Learn binds the knob that moved, Record writes a
// take as control points that one undo takes back.
#include <algorithm>
#include <vector>

#include "editor/LiveControlCommands.h"
#include "editor/LiveControlWindow.h"
#include "editor/ShaderCommands.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "session/LiveControl.h"
#include "session/Transport.h"
#include "tests/editor/ManagerUiFixture.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;

namespace {

class LiveControlUi : public ManagerUiFixture {
protected:
    void SetUp() override {
        setLiveControl(&live);
        state.liveControl.midiListed = true;  // no MIDI system is asked here
        knobs = live.addMidiInput("knobs");
        // As the program's frame does: live input first, then the editor takes its edits.
        ui.setBeforeFrame([this] {
            if (!demo) return;
            live.update(*demo, transport);
            recordLiveEdits(state, *demo, live);
        });
        open("Live Control", [](EditorState& s, Demo& d) { drawLiveControlWindow(s, d); });
        transport.setTempo(&demo->tempo);
        state.history.reset(*demo);
    }
    void TearDown() override {
        setLiveControl(nullptr);
        ManagerUiFixture::TearDown();
    }
    void turn(uint8_t controller, uint8_t value) {
        const uint8_t bytes[] = {0xB0, controller, value};
        live.receiveMidi(knobs, bytes);
    }
    Event& backdrop() { return *demo->events[0]; }

    LiveControl live;
    int knobs = 0;
    FakeTicks ticks;
    FakeMusic music;
    // Declared after ticks and music because it is constructed from them.
    Transport transport{shell(), ticks, music};
};

}  // namespace

TEST_F(LiveControlUi, LearnBindsTheKnobThatMovesAndOneUndoTakesItBack) {
    // The first target is the backdrop event's first variable, "hue" (0 .. 1).
    ui.clickText("Learn", title);
    ASSERT_TRUE(live.learning());
    turn(7, 127);
    ui.frames(2);
    ASSERT_EQ(demo->live.bindings.size(), 1u);
    const LiveBinding& binding = demo->live.bindings[0];
    EXPECT_EQ(binding.source.kind, LiveSourceKind::MidiControl);
    EXPECT_EQ(binding.source.port, "knobs");
    EXPECT_EQ(binding.source.channel, 1);
    EXPECT_EQ(binding.source.number, 7);
    EXPECT_TRUE(binding.target == (LiveTarget{LiveTargetKind::EventVariable, "backdrop", "hue"}));
    EXPECT_FALSE(live.learning());
    ASSERT_NE(live.values().variable("backdrop", "hue"), nullptr);
    // 127 is the top of the knob's travel, so it maps to the top of hue's range: 127 / 127 = 1.
    EXPECT_FLOAT_EQ(live.values().variable("backdrop", "hue")->value, 1.0f) << "the learning move drives it too";
    EXPECT_TRUE(ui.findText("MIDI CC 7 ch 1 (knobs)", title));

    turn(7, 0);
    turn(8, 127);  // not bound
    ui.frames(2);
    EXPECT_FLOAT_EQ(live.values().variable("backdrop", "hue")->value, 0.0f);
    // Entries run parallel to the bindings and can be empty, hence the check before dereferencing.
    ASSERT_TRUE(live.lastValues()[0]);
    EXPECT_FLOAT_EQ(*live.lastValues()[0], 0.0f);
    // Live values never change the project: only the binding is an edit.
    EXPECT_EQ(state.history.undoCount(), 1u);
    EXPECT_EQ(state.history.undoLabel(), "Bind MIDI CC 7 ch 1 (knobs) to event \"backdrop\" . hue");
    state.history.undo(*demo);
    EXPECT_TRUE(demo->live.bindings.empty());
}

TEST_F(LiveControlUi, RecordWritesOneTakeThinnedToOnePointPerFrameAsOneUndoEntry) {
    demo->live.bindings.push_back(
        {{LiveSourceKind::MidiControl, "", "", 0, 7}, {LiveTargetKind::EventVariable, "backdrop", "warp"}, false});
    const ControlPointList before = *backdrop().findVariable("warp");
    demo->tempo.paused = false;
    ui.frames(2);
    ui.clickText("Record", title);
    ASSERT_TRUE(live.recording());

    struct Frame {
        float beat;
        std::vector<uint8_t> values;  // knob positions received during the frame
    } frames[] = {{10.0f, {0, 127}}, {10.5f, {64}}, {11.0f, {}}, {11.25f, {127}}};
    for (const Frame& f : frames) {
        shell().currentBeat = f.beat;
        for (uint8_t v : f.values) turn(7, v);
        ui.frame();
    }
    shell().currentBeat = 11.5f;
    ui.clickText("Stop recording", title);
    ui.frames(2);

    EXPECT_EQ(state.history.undoCount(), 1u);
    EXPECT_EQ(state.history.undoLabel(), "Record live take");
    const ControlPointList& warp = *backdrop().findVariable("warp");
    std::vector<std::pair<float, float>> recorded;
    for (const ControlPoint& p : warp.points)
        if (p.beat >= 10.0f && p.beat <= 11.25f) recorded.emplace_back(p.beat, p.value);
    // One point per frame that received something (the later of two values), range 0 .. 2.
    const std::vector<std::pair<float, float>> expected{{10.0f, 2.0f}, {10.5f, 2.0f * 64 / 127}, {11.25f, 2.0f}};
    ASSERT_EQ(recorded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(recorded[i].first, expected[i].first) << i;
        EXPECT_NEAR(recorded[i].second, expected[i].second, 1e-5) << i;
    }
    EXPECT_TRUE(std::is_sorted(warp.points.begin(), warp.points.end(),
                               [](const ControlPoint& a, const ControlPoint& b) { return a.beat < b.beat; }));

    state.history.undo(*demo);
    EXPECT_EQ(backdrop().findVariable("warp")->points.size(), before.points.size());
    state.history.redo(*demo);
    EXPECT_EQ(backdrop().findVariable("warp")->points.size(), warp.points.size());

    // Paused, Record stays armed and writes nothing.
    demo->tempo.paused = true;
    ui.clickText("Record", title);
    turn(7, 10);
    ui.frames(2);
    ui.clickText("Stop recording", title);
    ui.frames(2);
    EXPECT_EQ(state.history.undoCount(), 1u);
}

namespace velloran {
namespace {

// A ticked port that is not plugged in shows as disconnected, and no longer once it is unticked.
TEST_F(LiveControlUi, ATickedPortThatIsNotThereShowsAsDisconnected) {
    demo->live.midiPorts = {"unplugged:controller"};
    ui.frames(3);
    EXPECT_EQ(live.disconnectedMidiPorts(), std::vector<std::string>{"unplugged:controller"});
    EXPECT_TRUE(ui.findText("unplugged:controller", title));
    EXPECT_TRUE(ui.findText("disconnected", title)) << "the port looks connected";
    demo->live.midiPorts.clear();
    ui.frames(3);
    EXPECT_FALSE(ui.findText("disconnected", title));
}

}  // namespace
}  // namespace velloran

// The target list is kept between frames and follows the project: a uniform the shader editor
// adds or renames is a target at once, and frames without a change find nothing again.
TEST_F(LiveControlUi, TheTargetListFollowsUniformsAddedAndRenamed) {
    ShaderProgram& program = *backdrop().effect->program;
    const uint64_t builds = state.liveControl.targets.builds();
    ui.frames(3);
    EXPECT_EQ(state.liveControl.targets.builds(), builds) << "found again in frames without a change";

    addUntitledUniform(*demo, program);
    ui.clickText("event \"backdrop\"", title);  // the target list's first entry
    ui.frame();
    EXPECT_TRUE(ui.findText("untitled", "##Combo_00"));
    ui.pressKey(SDL_SCANCODE_ESCAPE);
    renameUniform(*demo, program, program.uniformDefs.size() - 1, "glow");
    ui.clickText("event \"backdrop\"", title);
    ui.frame();
    EXPECT_TRUE(ui.findText("glow", "##Combo_00"));
    EXPECT_FALSE(ui.findText("untitled", "##Combo_00"));
}
