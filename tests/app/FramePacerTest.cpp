#include <gtest/gtest.h>

#include <vector>

#include "app/FramePacer.h"
#include "app/FrameControl.h"
#include "platform/ShellState.h"
#include "session/Transport.h"
#include "tests/support/TransportFakes.h"

using namespace velloran;

namespace {

// A frame loop over a pacer: each frame works `work` seconds, then swaps for `swap` seconds
// (plus whatever a waiting swap adds), then sleeps as the pacer says. Returns the swap ends.
struct PacedLoop {
    FramePacer pacer;
    double now = 100.0;
    std::vector<double> swapEnds;
    std::vector<double> sleeps;

    void frames(int count, double work, double swap) {
        for (int i = 0; i < count; ++i) {
            now += work + swap;
            const double sleep = pacer.afterSwap(now, swap);
            swapEnds.push_back(now);
            sleeps.push_back(sleep);
            now += sleep;
        }
    }
    double lastInterval() const { return swapEnds.back() - swapEnds[swapEnds.size() - 2]; }
};

}  // namespace

// A virtual display: the swap was asked to wait but returns at once, so frames come every 2 ms.
// The pacer finds that out and from then on sleeps to the refresh rate.
TEST(FramePacer, ASwapThatReturnsAtOnceIsPacedToTheRefreshRateWithASleep) {
    struct Case {
        double hz;
        double expectedPeriod;
    } cases[] = {{60.0, 1.0 / 60}, {144.0, 1.0 / 144}, {0.0, 1.0 / 60}};
    for (const Case& c : cases) {
        PacedLoop loop;
        loop.pacer.setMode(FramePacer::Mode::Vsync, c.hz);
        loop.frames(FramePacer::QuickFramesToPace, 0.002, 0.0001);
        EXPECT_FALSE(loop.pacer.sleeping()) << c.hz << " Hz: taken for a non-waiting swap too early";
        loop.frames(30, 0.002, 0.0001);
        EXPECT_TRUE(loop.pacer.sleeping()) << c.hz << " Hz";
        EXPECT_GT(loop.sleeps.back(), 0.0) << c.hz << " Hz";
        EXPECT_NEAR(loop.lastInterval(), c.expectedPeriod, 1e-9) << c.hz << " Hz: one frame per refresh";
    }
}

// A swap that waits for the display already paces the loop: the pacer never adds a sleep.
TEST(FramePacer, ASwapThatWaitsForTheDisplayIsNotSleptOn) {
    PacedLoop loop;
    loop.pacer.setMode(FramePacer::Mode::Vsync, 60.0);
    const double period = 1.0 / 60;
    for (int i = 0; i < 100; ++i) loop.frames(1, 0.004, period - 0.004);
    EXPECT_FALSE(loop.pacer.sleeping());
    for (double sleep : loop.sleeps) EXPECT_EQ(sleep, 0.0);
}

TEST(FramePacer, WithoutVsyncTheSleepPacesFromTheFirstFrameAndFreeNeverSleeps) {
    PacedLoop sleep;
    sleep.pacer.setMode(FramePacer::Mode::Sleep, 50.0);
    sleep.frames(5, 0.003, 0.0);
    EXPECT_GT(sleep.sleeps.front(), 0.0);
    EXPECT_NEAR(sleep.lastInterval(), 0.02, 1e-9);

    PacedLoop free;
    free.pacer.setMode(FramePacer::Mode::Free, 60.0);
    free.frames(50, 0.002, 0.0);
    for (double s : free.sleeps) EXPECT_EQ(s, 0.0);
}

// A frame slower than the refresh begins the next at once; a long stall starts the pace again
// instead of a burst of unpaced catch-up frames.
TEST(FramePacer, LateFramesAreNotMadeLaterAndAStallDoesNotCatchUpInABurst) {
    PacedLoop loop;
    loop.pacer.setMode(FramePacer::Mode::Sleep, 60.0);
    loop.frames(10, 0.002, 0.0);
    loop.frames(1, 0.030, 0.0);  // slower than a refresh
    EXPECT_EQ(loop.sleeps.back(), 0.0);
    loop.frames(1, 0.5, 0.0);  // a stall (a file dialog, a load)
    EXPECT_EQ(loop.sleeps.back(), 0.0);
    loop.frames(3, 0.002, 0.0);
    for (std::size_t i = loop.sleeps.size() - 3; i < loop.sleeps.size(); ++i)
        EXPECT_GT(loop.sleeps[i], 0.01) << "frame " << i << " after the stall was not paced";
}

// Picture and music stay locked whatever the refresh rate: the beat of a frame comes from the
// clock's time, so 30 and 144 frames a second show the same beat at the same moment.
TEST(FramePacer, TheBeatFollowsTheClockNotTheFrameCount) {
    for (int fps : {30, 60, 144}) {
        ShellState shell;
        test::FakeTicks ticks;
        test::FakeMusic music;
        Tempo tempo;
        tempo.bpm = 120.0f;
        tempo.beatOffset = 0.0f;
        tempo.endBeat = 1000.0f;
        Transport transport{shell, ticks, music};
        transport.setTempo(&tempo);
        transport.restartClock();
        FrameControl frames{shell, transport};
        float beat = 0.0f;
        for (int frame = 1; frame <= fps * 3; ++frame) {
            ticks.now = static_cast<uint32_t>(frame * 1000 / fps);
            beat = frames.beginFrame();
        }
        EXPECT_NEAR(beat, 6.0f, 1e-4f) << fps << " frames a second: 3 s at 120 bpm";
    }
}
