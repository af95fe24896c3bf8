// The Rocket window over the showcase, serving a scripted demo: a person turns serving on,
// picks the demo's track and edits its key; each edit reaches the demo's socket at once.
#include "editor/RocketCommands.h"
#include "editor/RocketWindow.h"
#include "project/RocketTracks.h"
#include "session/RocketSync.h"
#include "session/Transport.h"
#include "tests/editor/ManagerUiFixture.h"
#include "tests/session/RocketPeer.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;

namespace {

// A scripted demo talks to the sync over a real socket while the test clicks in the Rocket window.
// Before each frame the sync is updated and its edits are recorded, so network traffic moves just
// when frames are run. The test then compares the bytes the demo receives with the edit made in
// the window.
class RocketUi : public ManagerUiFixture {
protected:
    void SetUp() override {
        setRocketSync(&sync);
        shell().currentBeat = 0.0f;
        // Installed before open(), so it may run while there is no project yet.
        ui.setBeforeFrame([this] {
            if (!demo) return;
            sync.update(*demo, transport, nullptr);
            recordRocketEdits(state, *demo, sync);
        });
        open("Rocket", [](EditorState& s, Demo& d) { drawRocketWindow(s, d); });
        // The project exists from here on. Pausing keeps the playhead from moving and sending rows
        // that the byte checks do not expect.
        demo->tempo.paused = true;
        transport.setTempo(&demo->tempo);
        state.history.reset(*demo);
    }
    void TearDown() override {
        // The sync is a member of this fixture, so the global pointer is cleared before it goes.
        setRocketSync(nullptr);
        ManagerUiFixture::TearDown();
    }

    RocketSync sync;
    FakeTicks ticks;
    FakeMusic music;
    // Declared after the ticks and music because it is constructed from them.
    Transport transport{shell(), ticks, music};
};

}  // namespace

TEST_F(RocketUi, AKeyEditedInTheWindowReachesTheDemoAndUndoSendsItBack) {
    ui.clickText("Serve Rocket demos", title);
    ASSERT_TRUE(demo->live.rocket.serve);
    EXPECT_EQ(demo->live.rocket.serve->port, DefaultRocketPort);
    const int port = freePort();
    ASSERT_GT(port, 0);
    ui.replaceText(fieldOf("Port"), std::to_string(port));
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    ASSERT_EQ(demo->live.rocket.serve->port, port);
    ASSERT_TRUE(sync.server().listening()) << sync.server().state();

    // Frames are run while connecting, because the server answers only when the sync is updated.
    RocketPeer peer = connectDemo(port, [this] { ui.frame(); });
    peer.send(bytesOf(rocket::DemoGreeting));
    // Clears the 12-byte greeting, the 5-byte row message and the 2-byte pause message, so later
    // reads begin with the edits.
    peer.take(12 + 5 + 2);
    Bytes ask;
    // Asking for a track is what creates it in the project.
    rocket::appendGetTrack(ask, "cam:x");
    peer.send(ask);
    ASSERT_TRUE(peer.until([&] { return ui.findText("Demo connected: 1 tracks", title).has_value(); }));
    ASSERT_TRUE(findRocketTracks(*demo));

    // The track is listed under its group; picking it shows its keys.
    ASSERT_TRUE(ui.findText("cam", title));
    ui.clickText("x", title);
    ASSERT_EQ(state.rocket.selectedTrack, "cam:x");
    transport.seekToBeat(0.5f);  // row 4
    ui.clickText("Add key at playhead", title);
    // Beat 0.5 is row 4; the row message is the command byte 03 and the row in four bytes, high
    // byte first.
    EXPECT_EQ(hex(peer.take(5 + 14)), "0300000004" + hex(setKey(0, 4, 0.0f, 0))) << "the seek, then the new key";
    ui.replaceText(ui.textCentre("0.0000", title), "2.5");
    ui.pressKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(hex(peer.take(14)), hex(setKey(0, 4, 2.5f, 0))) << "a value typed in";
    ui.frames(2);
    ui.clickText("Step", title);
    ui.frames(2);
    // No window is named, since the combo's list opens outside the Rocket window.
    ui.clickText("Ramp");
    EXPECT_EQ(hex(peer.take(14)), hex(setKey(0, 4, 2.5f, 3))) << "the interpolation chosen";
    EXPECT_EQ(state.history.undoCount(), 5u) << "serving, the port, and three key edits";
    ASSERT_TRUE(state.history.undo(*demo));
    // Undo sends the whole key again with its former interpolation, step.
    EXPECT_EQ(hex(peer.take(14)), hex(setKey(0, 4, 2.5f, 0))) << "undo";
    ui.clickText("Delete", title);
    Bytes gone;
    rocket::appendDeleteKey(gone, 0, 4);
    EXPECT_EQ(hex(peer.take(9)), hex(gone));
    // Nothing may follow the delete: each edit is sent once.
    EXPECT_TRUE(peer.quietFor(5));
}
