// Velloran serving sync-tracker demos, driven by a scripted demo over loopback TCP.
#include <gtest/gtest.h>

#include <filesystem>

#include "persistence/RocketFiles.h"
#include "persistence/WholeFile.h"
#include "platform/Messages.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/EditHistory.h"
#include "project/ProjectEdits.h"
#include "project/RocketTracks.h"
#include "session/RocketServer.h"
#include "session/RocketSync.h"
#include "tests/session/RocketPeer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;

namespace {

Bytes deleteKey(uint32_t track, uint32_t row) {
    Bytes b;
    rocket::appendDeleteKey(b, track, row);
    return b;
}
Bytes pause(bool paused) {
    Bytes b;
    rocket::appendPause(b, paused);
    return b;
}
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Looks for the text anywhere inside a message, over the whole log, so callers can name just the
// telling part of a sentence.
bool messagesMention(const std::string& text) {
    for (const Message& m : messageLog().snapshot())
        if (m.text.find(text) != std::string::npos) return true;
    return false;
}

// A project, a transport on fake ticks and music, and a server that listens on loopback, all run
// on the test's own thread. The server moves on only when frame() calls its update, and the peers
// are handed that call to run while they wait. The transport keeps a pointer to the demo's tempo
// and is built on ticks and music, so those three are declared before it and outlive it.
struct RocketServerTest : ::testing::Test {
    Demo demo;
    FakeTicks ticks;
    FakeMusic music;
    Transport transport{shell(), ticks, music};
    RocketServer server;
    int port = 0;

    RocketServerTest() {
        demo.tempo.paused = true;
        transport.setTempo(&demo.tempo);
        // Port 0 lets the system choose a free one, so the real number has to be read back
        // afterwards.
        server.configure(RocketServeSettings{0, std::nullopt});
        port = server.port();
    }

    // Eight rows a beat is what the tests' numbers rest on: beat 2 is row 16, and row 80 is beat
    // 10.
    void frame() { server.update(demo, transport, 8); }
    // The callback holds the fixture's address, so a peer must not be used after the fixture is
    // gone.
    RocketPeer demoPeer() {
        return connectDemo(port, [this] { frame(); });
    }
    // A demo greeted and past the editor's first row and pause.
    RocketPeer greetedDemo() {
        RocketPeer peer = demoPeer();
        peer.send(bytesOf(rocket::DemoGreeting));
        EXPECT_EQ(hex(peer.take(12)), hex(bytesOf("hello, demo!")));
        // Takes the five bytes of SET_ROW and the two of PAUSE off the stream, so that the next
        // take() starts at what the test itself causes.
        peer.take(5 + 2);
        return peer;
    }
    // The track must already exist, since nothing here checks the pointers. The reference is to
    // the project's own list, so writing to it edits the project.
    ControlPointList& track(const std::string& name) { return *findRocketTracks(demo)->findVariable(name); }
    void setKeys(const std::string& name, std::vector<TrackKey> keys) {
        setListKeys(ensureRocketTrack(demo, name), keys, 8);
        // The list is changed directly, so the project has to be told; tests that edit points by
        // hand make the same call.
        markChanged(demo);
    }
};

}  // namespace

TEST_F(RocketServerTest, ASplitGreetingIsAnsweredWithThePlayheadAndPause) {
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.state(), "Serving Rocket demos on 127.0.0.1:" + std::to_string(port));
    // Set before the demo connects, because the answer to the greeting carries the playhead: beat
    // 2 at 8 rows a beat is row 16.
    shell().currentBeat = 2.0f;
    RocketPeer peer = demoPeer();
    peer.send(bytesOf("hello, sync"));
    EXPECT_TRUE(peer.quietFor(5));
    peer.send(bytesOf("tracker!"));
    EXPECT_EQ(hex(peer.take(19)), hex(join({bytesOf("hello, demo!"), setRow(16), pause(true)})));
    EXPECT_TRUE(server.demoConnected());
}

TEST_F(RocketServerTest, TracksAreNumberedInRequestOrderCreatedWhenNewAndSentWithEveryKey) {
    setKeys("cam:x", {{0, 1.0f, 1}, {8, 2.0f, 2}});
    const uint64_t revision = demo.revision;
    RocketPeer peer = greetedDemo();
    // Sent field by field, as the client library does.
    peer.send({rocket::GetTrack});
    // The length of "fade:", which follows on its own. Neither the command byte nor the length may
    // bring an answer before the name is there.
    peer.send({0, 0, 0, 5});
    EXPECT_TRUE(peer.quietFor(3));
    peer.send(bytesOf("fade:"));
    EXPECT_TRUE(peer.quietFor(3)) << "a new track has no keys to send";
    peer.send(getTrack("cam:x"));
    // The number comes from the order of the requests, not from the project: "cam:x" was there
    // first but is asked for second, so it is track 1. Two keys of 14 bytes make 28.
    EXPECT_EQ(hex(peer.take(28)), hex(join({setKey(1, 0, 1.0f, 1), setKey(1, 8, 2.0f, 2)})));
    peer.send(getTrack("cam:x"));  // again: the first number, every key again
    EXPECT_EQ(hex(peer.take(28)), hex(join({setKey(1, 0, 1.0f, 1), setKey(1, 8, 2.0f, 2)})));
    EXPECT_EQ(server.demoTracks(), (std::vector<std::string>{"fade:", "cam:x"}));
    ASSERT_NE(findRocketTracks(demo)->findVariable("fade:"), nullptr);
    EXPECT_EQ(track("fade:").mode, InterpolationMode::PerKey);
    EXPECT_TRUE(track("fade:").points.empty());
    EXPECT_GT(demo.revision, revision) << "the new track is a change of the project";
}

TEST_F(RocketServerTest, EveryKeyEditReachesTheDemoAndUndoTakesItBack) {
    setKeys("a", {{0, 1.0f, 0}});
    setKeys("b", {});
    RocketPeer peer = greetedDemo();
    // Asking for "b" first makes "a" track 1, so a server that mixed up project order and request
    // order would send the wrong number. "b" has no keys and adds no bytes.
    peer.send(join({getTrack("b"), getTrack("a")}));
    EXPECT_EQ(hex(peer.take(14)), hex(setKey(1, 0, 1.0f, 0)));
    EditHistory history;
    ControlPointList& a = track("a");
    // The steps build on one another, and each expects only the difference from the state before
    // it. Moving a key from beat 1 to 1.25 takes it from row 8 to row 10, which is a delete and a
    // set.
    struct Step {
        const char* name;
        std::function<void()> edit;
        Bytes expected;
    } steps[] = {
        {"add a key",
         [&] {
             a.points.push_back(ControlPoint{1.0f, 3.0f, {}, 1});
         },
         setKey(1, 8, 3.0f, 1)},
        {"change its value", [&] { a.points[1].value = 4.0f; }, setKey(1, 8, 4.0f, 1)},
        {"change its interpolation", [&] { a.points[1].interpolation = 3; }, setKey(1, 8, 4.0f, 3)},
        {"move it two rows on", [&] { a.points[1].beat = 1.25f; }, join({deleteKey(1, 8), setKey(1, 10, 4.0f, 3)})},
        {"delete it", [&] { a.points.pop_back(); }, deleteKey(1, 10)},
        {"a key off the grid goes to its nearest row",
         [&] {
             // Beat 0.3 at 8 rows a beat is 2.4, so the key goes out as row 2.
             a.points.push_back(ControlPoint{0.3f, 5.0f, {}, 0});
         },
         setKey(1, 2, 5.0f, 0)},
    };
    for (Step& step : steps) {
        // The history needs the list as it was, so the copy is taken before the edit runs.
        const ControlPointList before = a;
        step.edit();
        history.recordValue(demo, step.name, a, before);
        markChanged(demo);
        EXPECT_EQ(hex(peer.take(step.expected.size())), hex(step.expected)) << step.name;
    }
    // Undo takes back just the last step, the key at row 2, which costs the demo a nine-byte
    // delete.
    ASSERT_TRUE(history.undo(demo));
    EXPECT_EQ(hex(peer.take(9)), hex(deleteKey(1, 2))) << "undo";
    ASSERT_TRUE(history.redo(demo));
    EXPECT_EQ(hex(peer.take(14)), hex(setKey(1, 2, 5.0f, 0))) << "redo";
    // A whole document imported over the track.
    RocketDocument document;
    document.tracks = {{"a", {{4, 9.0f, 2}}}};
    importRocketDocument(demo, document, 8);
    // After the redo the track holds rows 0 and 2, and the import leaves only row 4. The demo gets
    // both deletes and then the new key: 9 + 9 + 14 = 32 bytes.
    EXPECT_EQ(hex(peer.take(32)), hex(join({deleteKey(1, 0), deleteKey(1, 2), setKey(1, 4, 9.0f, 2)})));
    EXPECT_TRUE(peer.quietFor(5)) << "nothing is sent twice";
}

TEST_F(RocketServerTest, PlayPauseSeekAndTheDemosRowsFollowTheTransport) {
    RocketPeer peer = greetedDemo();
    transport.seekToBeat(1.0f);
    EXPECT_EQ(hex(peer.take(5)), hex(setRow(8))) << "a seek while paused";
    transport.togglePlay();
    // Play sends the row before the pause flag is lifted, so the demo starts from the right place.
    // On pausing, further down, the flag comes first and the row where it stopped follows.
    EXPECT_EQ(hex(peer.take(7)), hex(join({setRow(8), pause(false)}))) << "play";
    ticks.now += 100;  // a frame's advance while playing sends nothing
    shell().currentBeat = transport.advanceClock();
    EXPECT_TRUE(peer.quietFor(3));
    // The demo plays on its own clock: a near row is left alone, a far one moves the playhead.
    peer.send(setRow(9));
    EXPECT_TRUE(peer.quietFor(3));
    EXPECT_NEAR(shell().currentBeat, 1.0f, 0.3f);
    peer.send(setRow(80));
    // Row 80 is beat 10 exactly, so comparing floats for equality works here.
    EXPECT_TRUE(peer.until([&] { return shell().currentBeat == 10.0f; }));
    EXPECT_TRUE(peer.quietFor(3)) << "the demo's row is not sent back";
    transport.togglePlay();
    EXPECT_EQ(hex(peer.take(7)), hex(join({pause(true), setRow(80)}))) << "pause";
    peer.send(setRow(1000000));  // beyond the project's end: clamped to it
    EXPECT_TRUE(peer.until([&] { return shell().currentBeat == demo.tempo.endBeat; }));
    server.requestSave();
    // A save request is the single byte of SAVE_TRACKS.
    EXPECT_EQ(hex(peer.take(1)), "05");
}

TEST_F(RocketServerTest, JunkIsSkippedAStalledMessageWaitsAndTheProjectIsUntouched) {
    setKeys("a", {{0, 1.0f, 0}});
    RocketPeer peer = greetedDemo();
    const uint64_t revision = demo.revision;
    // None of the three starts a message a demo may send, not even 00, which is SET_KEY from an
    // editor. Each is skipped alone, so the request right behind them is still read.
    peer.send({0x09, 0x00, 0xff});
    peer.send(getTrack("a"));
    EXPECT_EQ(hex(peer.take(14)), hex(setKey(0, 0, 1.0f, 0)));
    EXPECT_EQ(server.junkBytes(), 3u);
    EXPECT_EQ(demo.revision, revision);
    // Half a request, then nothing: frames go on and edits still reach the demo.
    peer.send({rocket::GetTrack, 0, 0});
    for (int i = 0; i < 20; ++i) frame();
    track("a").points[0].value = 2.0f;
    markChanged(demo);
    EXPECT_EQ(hex(peer.take(14)), hex(setKey(0, 0, 2.0f, 0)));
    // Completes the half request: the length becomes 00 00 00 01 and the name is "b". The bytes
    // that came first must have been kept through all the frames between.
    peer.send({0, 1, 'b'});
    EXPECT_TRUE(peer.until([&] { return server.demoTracks().size() == 2; }));
}

TEST_F(RocketServerTest, OneDemoAtATimeAndTheNextAfterOneLeavesOrIsClosed) {
    RocketPeer first = greetedDemo();
    RocketPeer second = demoPeer();
    EXPECT_TRUE(second.until([&] { return second.closedByOther(); })) << "a second demo is turned away";
    EXPECT_TRUE(messagesMention("one demo is served at a time"));
    EXPECT_TRUE(server.demoConnected());
    first.send(setRow(1));
    // A name the tracker's editor closes the demo for, and then refuses everyone.
    first.send({rocket::GetTrack, 0, 0, 0, 0});
    EXPECT_TRUE(first.until([&] { return first.closedByOther(); }));
    EXPECT_FALSE(server.demoConnected());
    RocketPeer third = greetedDemo();
    EXPECT_TRUE(server.demoConnected());
    third.stream->close();
    // The server learns of the closed stream only in a later frame, and until then a new demo
    // would be turned away as a second one.
    EXPECT_TRUE(third.until([&] { return !server.demoConnected(); }));
    RocketPeer fourth = greetedDemo();
    fourth.send(getTrack("x"));
    EXPECT_TRUE(fourth.until([&] { return server.demoTracks() == std::vector<std::string>{"x"}; }))
        << "a reconnected demo numbers its tracks afresh";
    fourth.stream->close();
    // The place must be free first, or the next connection would be closed for being a second demo
    // and not for its greeting.
    EXPECT_TRUE(fourth.until([&] { return !server.demoConnected(); }));
    RocketPeer wrong = demoPeer();
    wrong.send(bytesOf("GET / HTTP/1.1\r\n"));
    EXPECT_TRUE(wrong.until([&] { return wrong.closedByOther(); })) << "a connection that is no demo";
    EXPECT_TRUE(messagesMention("did not greet as a demo"));
}

TEST_F(RocketServerTest, TrackFilesAreWrittenAsThePlayerReadsThemAndNamesStayInTheirFolder) {
    ScratchDir dir;
    setKeys("cam:x", {{0, 0.0f, 0}, {8, 1.0f, 1}});
    setKeys("fx/glow", {{4, 2.0f, 3}});
    setKeys("../../escape", {{0, 1.0f, 0}});
    int written = 0;
    const auto problems = exportTrackFiles(demo, dir.path().string(), "sync", 8, &written);
    // The third track would become "sync_../../escape.track", whose second part leads out of the
    // folder. It is reported by name and the other two are still written.
    EXPECT_EQ(written, 2);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("escape"), std::string::npos);
    EXPECT_EQ(decodeTrackFile(*readFileIfPresent(dir.file("sync_cam-3Ax.track")), "cam"),
              (std::vector<TrackKey>{{0, 0.0f, 0}, {8, 1.0f, 1}}));
    EXPECT_EQ(decodeTrackFile(*readFileIfPresent(dir.file("sync_fx/glow.track")), "glow"),
              (std::vector<TrackKey>{{4, 2.0f, 3}}));
}

TEST_F(RocketServerTest, AnotherAddressWarnsAndAPortInUseIsSaid) {
    RocketServer other;
    // The fixture's server already holds this port, so the second one cannot bind it.
    other.configure(RocketServeSettings{port, std::nullopt});
    EXPECT_FALSE(other.listening());
    EXPECT_NE(other.state().find("Address already in use"), std::string::npos) << other.state();
    RocketServer open;
    open.configure(RocketServeSettings{0, std::string("0.0.0.0")});
    EXPECT_TRUE(open.listening());
    EXPECT_NE(open.state().find("other machines can connect as a demo"), std::string::npos) << open.state();
    open.configure(std::nullopt);
    EXPECT_FALSE(open.listening());
}

TEST_F(RocketServerTest, APlayerNeverServesAndOnlyConnects) {
    RocketSync sync;
    // Both settings are on, so the player has to leave out serving by itself while it still
    // connects.
    demo.live.rocket.serve = RocketServeSettings{0, std::nullopt};
    demo.live.rocket.connect = RocketConnectSettings{"127.0.0.1", port};
    shell().playerMode = true;
    sync.update(demo, transport, nullptr);
    shell().playerMode = false;
    EXPECT_FALSE(sync.server().listening());
    // The player's client reaches this test's server as a demo.
    RocketPeer watch;
    watch.pump = [&] {
        // The flag belongs to the shared shell, so it is on only around the player's own update
        // and off again when the fixture's server runs its frame. Both ends advance in turn on
        // this one thread.
        shell().playerMode = true;
        sync.update(demo, transport, nullptr);
        shell().playerMode = false;
        frame();
    };
    EXPECT_TRUE(watch.until([&] { return server.demoConnected() && sync.client().connected(); }));
}
