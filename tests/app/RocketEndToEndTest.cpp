// The real program serving a scripted sync-tracker demo: the project's settings start the
// server, the demo gets its track's keys, and a key deleted in the Rocket window, and the undo
// of that, reach the demo's socket; a second demo is turned away.
#include <gtest/gtest.h>

#include <thread>

#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "project/RocketTracks.h"
#include "tests/app/RunningVelloran.h"
#include "tests/session/RocketPeer.h"

using namespace velloran;
using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

// Where the test clicks, in window pixels, with the layout below: the Rocket window at
// (410, 20), 860 x 510. The main menu's "View"; its "Rocket" item; in the window, the track
// "x" under "cam" and its first key's "Delete".
constexpr int ViewMenuX = 282, MenuBarTextY = 9;
constexpr int RocketItemX = 290, RocketItemY = 275;
constexpr int TrackX = 450, TrackY = 166;
constexpr int DeleteX = 952, DeleteY = 175;

std::string layout() {
    auto window = [](const std::string& title, const char* pos, const char* size, bool collapsed) {
        return "[Window][" + title + "]\nPos=" + pos + "\nSize=" + size + "\nCollapsed=" + (collapsed ? "1" : "0") +
               "\n\n";
    };
    return window(MainWindowTitle, "0,560", "1280,160", false) + window("Viewport", "0,20", "400,260", false) +
           window("Effect Manager", "0,290", "400,240", true) + window("Scene Manager", "420,535", "300,200", true) +
           window("Shader Editor", "740,535", "300,200", true) + window("Rocket", "410,20", "860,510", false);
}

struct RocketEndToEnd : RunningVelloran {
    void shot(const char* name) {
        if (std::getenv("VELLORAN_E2E_SHOTS")) runCommand("import -window root /tmp/" + std::string(name) + ".png");
    }
};

}  // namespace

TEST_F(RocketEndToEnd, AKeyDeletedInTheWindowAndItsUndoReachTheDemo) {
    const int port = freePort();
    ASSERT_GT(port, 0);
    {
        auto demo = Demo::makeDefault({.dataOnly = true});
        demo->live.rocket.serve = RocketServeSettings{port, std::nullopt};
        setListKeys(ensureRocketTrack(*demo, "cam:x"), {{0, 1.0f, 0}, {8, 2.0f, 1}}, 8);
        saveJsonProject(*demo, dir.file("content.dat.json"), false);
    }
    writeFile(dir.file("imgui.ini"), layout());
    ASSERT_NO_FATAL_FAILURE(launch(20s));
    auto pause = [] { std::this_thread::sleep_for(10ms); };
    RocketPeer demo;
    demo.pump = pause;
    ASSERT_TRUE(waitFor(
        [&] {
            demo = connectDemo(port, pause);
            return demo.open();
        },
        20s))
        << output();
    demo.send(bytesOf(rocket::DemoGreeting));
    EXPECT_EQ(hex(demo.take(12)), hex(bytesOf("hello, demo!")));
    const Bytes rowAndPause = demo.take(7);
    EXPECT_EQ(rowAndPause[0], rocket::SetRow);
    EXPECT_EQ(rowAndPause[5], rocket::Pause);
    Bytes ask;
    rocket::appendGetTrack(ask, "cam:x");
    demo.send(ask);
    Bytes keys = setKey(0, 0, 1.0f, 0);
    const Bytes second = setKey(0, 8, 2.0f, 1);
    keys.insert(keys.end(), second.begin(), second.end());
    EXPECT_EQ(hex(demo.take(28)), hex(keys));

    RocketPeer other = connectDemo(port, pause);
    EXPECT_TRUE(other.until([&] { return other.closedByOther(); }, 10000ms));
    EXPECT_TRUE(waitFor([&] { return output().find("one demo is served at a time") != std::string::npos; }, 10s))
        << output();

    ctrlKey("t");
    ASSERT_TRUE(waitFor([&] { return menuBarShown(); }, 10s));
    // Playing: the demo keeps its own time, so nothing comes but the key messages.
    click(ViewMenuX, MenuBarTextY);
    std::this_thread::sleep_for(300ms);
    shot("rocket-menu");
    click(RocketItemX, RocketItemY);
    std::this_thread::sleep_for(500ms);
    click(TrackX, TrackY);
    std::this_thread::sleep_for(500ms);
    shot("rocket-window");
    EXPECT_TRUE(demo.quietFor(20)) << hex(demo.received);
    click(DeleteX, DeleteY);
    Bytes gone;
    rocket::appendDeleteKey(gone, 0, 0);
    EXPECT_EQ(hex(demo.take(9)), hex(gone)) << output();
    ctrlKey("z");
    EXPECT_EQ(hex(demo.take(14)), hex(setKey(0, 0, 1.0f, 0))) << "the undo";
    EXPECT_TRUE(demo.quietFor(20));
}
