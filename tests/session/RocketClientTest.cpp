// Velloran as a sync tracker's demo, driven by a scripted editor over loopback TCP.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/EditHistory.h"
#include "project/ProjectEdits.h"
#include "session/LiveControl.h"
#include "session/RocketClient.h"
#include "tests/session/RocketPeer.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

// A paused demo, its client and the listening end of a scripted editor, all on one thread. Neither
// side advances unless a test runs frames, which the peer does through its pump while it waits.
struct RocketClientTest : ::testing::Test {
    Demo demo;
    FakeTicks ticks;
    FakeMusic music;
    Transport transport{shell(), ticks, music};
    LiveControl live;
    RocketClient client;
    std::unique_ptr<platform::TcpListener> editor;
    RocketSettings settings;
    // Owned by the demo; this is just a shortcut to it.
    Event* intro = nullptr;

    RocketClientTest() {
        demo.tempo.paused = true;
        transport.setTempo(&demo.tempo);
        // The event starts at beat 2, which the save test relies on when it turns rows into beats
        // within the event.
        intro = addObject(demo, std::make_unique<Event>("intro", static_cast<Effect*>(nullptr), 2.0f, 40.0f));
        // Has to come before the settings, which need the port the system picked.
        listen(0);
        settings.connect = RocketConnectSettings{"127.0.0.1", editor->port()};
        // Three bindings but two tracks, because "speed" and "glow" share one. Tracks are numbered
        // by first use: "cam:speed" is 0 and "fade" is 1.
        settings.bindings = {
            {"intro", "speed", "cam:speed"}, {"intro", "fade", "fade"}, {"intro", "glow", "cam:speed"}};
        client.configure(settings.connect);
    }

    void listen(int port) {
        std::string error;
        // Replaces the listener. A test that wants the same port again first lets go of the old
        // one.
        editor = platform::TcpListener::open("127.0.0.1", port, error);
        ASSERT_TRUE(editor) << error;
    }
    void frame() { client.update(demo, transport, &live, settings); }
    // The editor's end of the next connection, greeted both ways, the tracks' requests read.
    RocketPeer acceptDemo() {
        RocketPeer peer;
        // Without this the client would never connect while the peer waits for it.
        peer.pump = [this] { frame(); };
        EXPECT_TRUE(peer.until([&] {
            // accept() gives null until a connection is waiting, so it is asked again after each
            // frame.
            if (!peer.stream) peer.stream = editor->accept();
            return peer.stream != nullptr;
        }));
        if (!peer.stream) return peer;
        // The demo speaks first, and its greeting is 19 bytes long.
        EXPECT_EQ(hex(peer.take(19)), hex(bytesOf("hello, synctracker!")));
        // The answer comes in two pieces, and the client must stay silent until it has the whole
        // of it.
        peer.send(bytesOf("hello, "));
        EXPECT_TRUE(peer.quietFor(3));
        peer.send(bytesOf("demo!"));
        Bytes expected = getTrack("cam:speed");
        const Bytes fade = getTrack("fade");
        expected.insert(expected.end(), fade.begin(), fade.end());
        // Comparing the bytes of both requests shows their order and that the shared track is
        // asked for just once.
        EXPECT_EQ(hex(peer.take(expected.size())), hex(expected)) << "one request per track, in binding order";
        return peer;
    }
    const LiveValue* value(const char* variable) { return live.values().variable("intro", variable); }
};

}  // namespace

TEST_F(RocketClientTest, TheEditorsKeysDriveTheBoundVariablesAsHeldLiveValues) {
    RocketPeer peer = acceptDemo();
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(value("speed"), nullptr) << "a track without keys leaves the curve in charge";
    // SET_KEY in three pieces: nothing until it is whole.
    const Bytes key = setKey(0, 0, 1.0f, 1);
    // Cut after 3 and after 9 bytes, so the client has to keep what it has across frames.
    peer.send(Bytes(key.begin(), key.begin() + 3));
    EXPECT_TRUE(peer.quietFor(3));
    EXPECT_EQ(value("speed"), nullptr);
    peer.send(Bytes(key.begin() + 3, key.begin() + 9));
    peer.send(Bytes(key.begin() + 9, key.end()));
    peer.send(setKey(0, 16, 3.0f, 0));
    peer.send(setKey(1, 4, 7.0f, 0));
    // "fade" was sent last and TCP keeps the order, so the keys of "cam:speed" are in by then as
    // well.
    ASSERT_TRUE(peer.until([&] { return value("fade") != nullptr; }));
    // There are 8 rows to a beat. The key at row 0 is linear, so row 8 of 16 gives 1 + (3 - 1) * 8
    // / 16 = 2. "fade" is past its one key at row 4 and keeps that key's 7.
    transport.seekToBeat(1.0f);  // row 8, half way between the keys
    frame();
    ASSERT_NE(value("speed"), nullptr);
    EXPECT_FLOAT_EQ(value("speed")->value, 2.0f);
    EXPECT_TRUE(value("speed")->hold);
    EXPECT_FLOAT_EQ(value("glow")->value, 2.0f) << "two variables bound to one track";
    EXPECT_FLOAT_EQ(value("fade")->value, 7.0f);
    Bytes del;
    rocket::appendDeleteKey(del, 1, 4);
    rocket::appendDeleteKey(del, 1, 5);  // a row without a key: ignored, not fatal
    peer.send(del);
    EXPECT_TRUE(peer.until([&] { return value("fade") == nullptr; })) << "its last key gone, the curve takes over";
    EXPECT_TRUE(client.connected());
}

TEST_F(RocketClientTest, RowsSeekPauseTogglesAndRowsGoBackWhilePlaying) {
    RocketPeer peer = acceptDemo();
    // Row 24 at 8 rows to a beat is beat 3.
    peer.send(setRow(24));
    EXPECT_TRUE(peer.until([&] { return shell().currentBeat == 3.0f; }));
    EXPECT_TRUE(peer.quietFor(3)) << "a row from the editor is not sent back";
    Bytes play;
    rocket::appendPause(play, false);
    peer.send(play);
    EXPECT_TRUE(peer.until([&] { return !demo.tempo.paused; }));
    // 500 ms at 130 bpm is about 1.08 beats, which takes the playhead from 3 to about 4.08, so row
    // 32 goes to the editor. frame() does not advance the clock, so the beat stays there while the
    // peer waits.
    ticks.now += 500;  // about a beat at 130 bpm
    transport.advanceClock();
    // A row counts from its start until the next one begins, so the beat is rounded down.
    const uint32_t row = static_cast<uint32_t>(std::floor(shell().currentBeat * 8));
    EXPECT_EQ(hex(peer.take(5)), hex(setRow(row)));
    Bytes stop;
    rocket::appendPause(stop, true);
    peer.send(stop);
    EXPECT_TRUE(peer.until([&] { return demo.tempo.paused; }));
}

TEST_F(RocketClientTest, TheSaveCommandMakesTheTracksControlPointsInOneUndoEntry) {
    RocketPeer peer = acceptDemo();
    peer.send(setKey(0, 16, 1.0f, 2));
    peer.send(setKey(0, 32, 5.0f, 0));
    // This command is a single byte with nothing after it.
    peer.send({rocket::SaveTracks});
    ASSERT_TRUE(peer.until([&] { return intro->findVariable("speed") != nullptr; }));
    // Refers into the event, so it must not be used after the undo below has removed the variable.
    const ControlPointList& speed = *intro->findVariable("speed");
    EXPECT_EQ(speed.mode, InterpolationMode::PerKey);
    ASSERT_EQ(speed.points.size(), 2u);
    EXPECT_FLOAT_EQ(speed.points[0].beat, 0.0f) << "row 16 is beat 2, the event's start";
    EXPECT_EQ(speed.points[0].interpolation, 2);
    // Row 32 is beat 4, and the event starts at beat 2.
    EXPECT_FLOAT_EQ(speed.points[1].beat, 2.0f);
    ASSERT_NE(intro->findVariable("glow"), nullptr);
    ASSERT_NE(intro->findVariable("fade"), nullptr);
    EXPECT_TRUE(intro->findVariable("fade")->points.empty())
        << "a track without keys is saved empty, as its player file";
    // The points are already in the event; this hands over the step that can undo them. It can be
    // taken once, as the last check shows.
    auto step = client.takeEdit();
    ASSERT_TRUE(step);
    EditHistory history;
    history.record(demo, "Save", std::move(step));
    ASSERT_TRUE(history.undo(demo));
    EXPECT_EQ(intro->findVariable("speed"), nullptr);
    EXPECT_FALSE(client.takeEdit());
}

TEST_F(RocketClientTest, ALostEditorIsReconnectedWithTheSameBindingsAndBadInputDrops) {
    RocketPeer peer = acceptDemo();
    peer.send(setKey(0, 0, 1.0f, 0));
    ASSERT_TRUE(peer.until([&] { return value("speed") != nullptr; }));
    // The editor quits and comes back on the same port.
    const int port = editor->port();
    peer.stream->close();
    // With the listener gone too, the client cannot reconnect before the checks below have seen it
    // disconnected.
    editor.reset();
    EXPECT_TRUE(peer.until([&] { return !client.connected(); }));
    EXPECT_EQ(value("speed"), nullptr) << "the editor's values go with it";
    listen(port);
    // This also checks that the client greets and asks for both tracks again on the new
    // connection.
    RocketPeer again = acceptDemo();
    EXPECT_TRUE(client.connected());
    EXPECT_EQ(client.trackNames(), (std::vector<std::string>{"cam:speed", "fade"}));
    // Each case must cost the client its connection. Empty bytes mark the greeting case, which
    // stays last because it leaves no greeted peer for another one to use.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"an unknown command", {0x07}},
        {"an interpolation the library refuses", setKey(0, 1, 1.0f, 4)},
        {"a track never asked for", setKey(5, 1, 1.0f, 0)},
        {"a wrong greeting", {}},
    };
    for (Case& c : cases) {
        if (c.bytes.empty()) {
            // The next editor answers the greeting wrongly.
            again.stream->close();
            RocketPeer wrong;
            wrong.pump = [this] { frame(); };
            // The old connection was just closed, so this waits for the client's next attempt.
            ASSERT_TRUE(wrong.until([&] { return (wrong.stream = editor->accept()) != nullptr; }, 5000ms)) << c.name;
            wrong.take(19);
            wrong.send(bytesOf("hello, hacker"));
            EXPECT_TRUE(wrong.until([&] { return wrong.closedByOther(); })) << c.name;
            continue;
        }
        again.send(c.bytes);
        EXPECT_TRUE(again.until([&] { return again.closedByOther(); })) << c.name;
        EXPECT_FALSE(client.connected()) << c.name;
        // The next case needs a live connection, and getting one shows that the client recovers
        // after each drop.
        again = acceptDemo();
    }
}
