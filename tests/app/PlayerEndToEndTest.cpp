#include <gtest/gtest.h>

#include <thread>

#include "tests/support/TestSupport.h"
#include "tests/support/X11Window.h"

using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

const char* const Title = "Velloran :: 0.10";

struct RunningPlayer : ::testing::Test {
    ScratchDir dir;
    X11Session x;
    std::unique_ptr<ChildProcess> player;
    Window window = 0;

    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "no X display (run under xvfb-run)";
        player = std::make_unique<ChildProcess>(binaryPath("velloran"), std::vector<std::string>{}, dir.path(),
                                                dir.file("output.txt"));
        auto found = x.waitForWindow(Title, 20s);
        ASSERT_TRUE(found) << "no window titled " << Title << "; output:\n" << readFile(dir.file("output.txt"));
        window = *found;
    }
};

}  // namespace

TEST_F(RunningPlayer, OpensABorderlessDesktopWideWindowAndKeepsDrawing) {
    auto g = x.geometry(window);
    EXPECT_EQ(g.width, x.screenWidth());
    EXPECT_EQ(g.height, x.screenWidth() * 9 / 16);
    EXPECT_TRUE(x.isBorderless(window));

    long before = processCpuTicks(player->pid());
    EXPECT_TRUE(velloran::test::waitFor([&] { return processCpuTicks(player->pid()) > before; }, 30s)) << "the frame loop stopped";
    EXPECT_TRUE(player->running());
    EXPECT_TRUE(velloran::test::waitFor(
        [&] {
            const Rgba centre = x.pixel(window, g.width / 2, g.height / 2);
            return centre.r + centre.g + centre.b > 60;
        },
        30s))
        << "nothing was drawn";
}

TEST_F(RunningPlayer, EscapeEndsItWithExitCode0) {
    std::this_thread::sleep_for(500ms);
    int rc = 0;
    runCommand("xdotool windowfocus --sync " + std::to_string(window) + " key Escape", &rc);
    ASSERT_EQ(rc, 0) << "xdotool failed";
    EXPECT_EQ(player->wait(15s), 0);
}

TEST_F(RunningPlayer, ACloseRequestEndsItWithExitCode0) {
    std::this_thread::sleep_for(500ms);
    x.sendCloseRequest(window);
    EXPECT_EQ(player->wait(15s), 0);
}
