// The real program as a sync tracker's demo: the project's settings make it connect to a
// scripted editor; it asks for its bound track, follows the editor's row and pause, sends its
// own row while playing, and comes back when the editor restarts.
#include <gtest/gtest.h>

#include <thread>

#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "tests/app/RunningVelloran.h"
#include "tests/session/RocketPeer.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view Track = "cam:fade";

Bytes message(void (*append)(std::vector<uint8_t>&, uint32_t), uint32_t value) {
    Bytes b;
    append(b, value);
    return b;
}

struct RocketClientEndToEnd : RunningVelloran {
    std::unique_ptr<platform::TcpListener> listener;
    int port = 0;

    void listen() {
        std::string error;
        listener = platform::TcpListener::open("127.0.0.1", port, error);
        ASSERT_TRUE(listener) << error;
        port = listener->port();
    }

    // The editor's end of the program's next connection, greeted both ways.
    RocketPeer accept() {
        RocketPeer editor;
        editor.pump = [] { std::this_thread::sleep_for(10ms); };
        EXPECT_TRUE(editor.until(
            [&] {
                if (!editor.stream) editor.stream = listener->accept();
                return editor.stream != nullptr;
            },
            20s))
            << output();
        if (!editor.stream) return editor;
        EXPECT_EQ(hex(editor.take(19)), hex(bytesOf(rocket::DemoGreeting)));
        editor.send(bytesOf(rocket::EditorGreeting));
        return editor;
    }

    // Reads the demo's messages until one matches `wanted` (or `timeout` passes); the ones
    // before it are dropped.
    std::optional<rocket::Message> next(RocketPeer& editor, const std::function<bool(const rocket::Message&)>& wanted,
                                        std::chrono::milliseconds timeout = 10s) {
        std::optional<rocket::Message> found;
        editor.until(
            [&] {
                while (!found) {
                    const rocket::Parsed parsed = rocket::parseFromDemo(editor.received);
                    if (parsed.kind == rocket::Parsed::Kind::NeedMore) return false;
                    EXPECT_EQ(parsed.kind, rocket::Parsed::Kind::Message) << hex(editor.received);
                    if (parsed.kind != rocket::Parsed::Kind::Message) return true;
                    editor.received.erase(editor.received.begin(),
                                          editor.received.begin() + static_cast<std::ptrdiff_t>(parsed.used));
                    if (wanted(parsed.message)) found = parsed.message;
                }
                return true;
            },
            timeout);
        return found;
    }
    static bool asksForTheTrack(const rocket::Message& m) { return m.command == rocket::GetTrack && m.name == Track; }
};

}  // namespace

TEST_F(RocketClientEndToEnd, AsksForItsTrackFollowsTheEditorAndComesBack) {
    // A free port, listened on only once the program runs: a listener made before would be
    // inherited by the program and keep the port after the test's editor closes it.
    ASSERT_NO_FATAL_FAILURE(listen());
    listener.reset();
    {
        auto demo = Demo::makeDefault({.dataOnly = true});
        Event* intro = addObject(*demo, std::make_unique<Event>("intro", static_cast<Effect*>(nullptr), 0.0f, 400.0f));
        intro->variable("fade");
        demo->live.rocket.connect = RocketConnectSettings{"127.0.0.1", port};
        demo->live.rocket.bindings = {{"intro", "fade", std::string(Track)}};
        saveJsonProject(*demo, dir.file("content.dat.json"), false);
    }
    ASSERT_NO_FATAL_FAILURE(launch(20s));
    ASSERT_NO_FATAL_FAILURE(listen());

    RocketPeer editor = accept();
    ASSERT_TRUE(editor.stream);
    // As the tracker's editor does on a connection: pause, then its cursor row.
    Bytes pause;
    rocket::appendPause(pause, true);
    editor.send(pause);
    editor.send(message(rocket::appendSetRow, 0));
    ASSERT_TRUE(next(editor, asksForTheTrack)) << hex(editor.received) << output();
    // Paused, the demo sends no rows of its own.
    std::this_thread::sleep_for(500ms);
    editor.read();
    editor.received.clear();
    EXPECT_TRUE(editor.quietFor(50)) << hex(editor.received);

    Bytes key;
    rocket::appendSetKey(key, 0, {0, 0.25f, 1});
    rocket::appendSetKey(key, 0, {160, 1.0f, 0});
    editor.send(key);
    editor.send(message(rocket::appendSetRow, 80));
    Bytes play;
    rocket::appendPause(play, false);
    editor.send(play);
    // Playing from the editor's row: the rows the demo sends start there and go forward.
    const auto isRow = [](const rocket::Message& m) { return m.command == rocket::SetRow; };
    const auto first = next(editor, isRow);
    ASSERT_TRUE(first) << output();
    EXPECT_GE(first->row, 80u);
    EXPECT_LT(first->row, 80u + 64u);
    const auto later = next(editor, isRow);
    ASSERT_TRUE(later) << output();
    EXPECT_GT(later->row, first->row);
    editor.send(pause);

    // The editor goes away and comes back on the same port: the demo connects again by itself
    // and asks for the same track.
    editor.stream.reset();
    listener.reset();
    std::this_thread::sleep_for(1500ms);
    ASSERT_NO_FATAL_FAILURE(listen());
    RocketPeer again = accept();
    ASSERT_TRUE(again.stream) << output();
    EXPECT_TRUE(next(again, asksForTheTrack)) << hex(again.received) << output();
    EXPECT_NE(output().find("the Rocket editor closed the connection"), std::string::npos) << output();
}
