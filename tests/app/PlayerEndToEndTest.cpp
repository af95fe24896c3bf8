/*
 * Starts the real player for each test and watches it from outside: the size and pixels of its
 * window, the processor time it uses, and its exit code after Escape or a close request. The
 * fixture's launch provides the X session, window and program used here.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/app/RunningVelloran.h"

using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

struct RunningPlayer : RunningVelloran {
    void SetUp() override { launch(20s); }
};

}  // namespace

TEST_F(RunningPlayer, OpensABorderlessDesktopWideWindowAndKeepsDrawing) {
    auto g = x.geometry(window);
    EXPECT_EQ(g.width, x.screenWidth());
    EXPECT_EQ(g.height, x.screenWidth() * 9 / 16);
    EXPECT_TRUE(x.isBorderless(window));

    long before = processCpuTicks(program->pid());
    EXPECT_TRUE(velloran::test::waitFor([&] { return processCpuTicks(program->pid()) > before; }, 30s))
        << "the frame loop stopped";
    EXPECT_TRUE(program->running());
    EXPECT_TRUE(velloran::test::waitFor(
        [&] {
            const Rgba centre = x.pixel(window, g.width / 2, g.height / 2);
            // Red, green and blue together must exceed 60 of 765, so a nearly black centre counts
            // as nothing drawn.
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
    EXPECT_EQ(program->wait(15s), 0);
}

TEST_F(RunningPlayer, ACloseRequestEndsItWithExitCode0) {
    std::this_thread::sleep_for(500ms);
    x.sendCloseRequest(window);
    EXPECT_EQ(program->wait(15s), 0);
}
