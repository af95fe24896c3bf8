/*
 * These tests check how playback time, beats and the music position are kept in step. The Clock
 * tests call plain conversion functions with fixed numbers. The Transport tests drive the real
 * transport with fake ticks, music and window, so time moves only when a test sets it and each
 * call to the music or window can be inspected. The transport keeps the beat and the start tick in
 * the shared shell state, and moving the start tick is how a seek or resume makes later frames
 * continue from the right beat.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ShellState.h"
#include "session/Clock.h"
#include "session/Transport.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

using namespace velloran;
using namespace velloran::test;

namespace {

// The transport is declared last because it is built from the members above it, and so it is also
// destroyed before them. The default tempo supplies the 130 bpm and 0.5 beat offset used in the
// expected values below.
struct TransportFixture : ::testing::Test {
    ShellState shell;
    FakeTicks ticks;
    FakeMusic music;
    FakeWindow window;
    Tempo tempo;
    Transport transport{shell, ticks, music, &window};
    TransportFixture() { transport.setTempo(&tempo); }
};

}  // namespace

TEST(Clock, MusicMillisecondsOfBeat) {
    // The rule is (beat + offset) * 60000 / bpm, cut towards zero. With offset 0.5, beat -0.5 is
    // therefore the start of the music, at 0 ms.
    struct Case {
        float beat, bpm, offset;
        int32_t ms;
    } cases[] = {
        {0.0f, 130.0f, 0.5f, 230},                                     // trunc(0.5 * 60000 / 130) = trunc(230.769)
        {-0.5f, 130.0f, 0.5f, 0},       {20.0f, 130.0f, 0.5f, 9461},   // 20.5 * 60000 / 130 = 9461.538
        {1.0f, 120.0f, 0.0f, 500},      {-2.0f, 120.0f, 0.0f, -1000},  // negative values are returned; callers clamp
        {1e9f, 1.0f, 0.0f, 2147483647},                                // saturates instead of overflowing
    };
    for (const auto& c : cases)
        EXPECT_EQ(musicMsOfBeat(c.beat, c.bpm, c.offset), c.ms) << "beat " << c.beat << " bpm " << c.bpm;
}

TEST(Clock, BeatOfTicksIsSinglePrecisionAndSurvivesWrap) {
    // The inverse conversion: elapsed ms * bpm / 60000 - offset. With no time elapsed the beat is
    // minus the offset.
    EXPECT_FLOAT_EQ(beatOfTicks(1000, 1000, 130.0f, 0.5f), -0.5f);
    EXPECT_FLOAT_EQ(beatOfTicks(1230, 1000, 130.0f, 0.5f), 230.0f * 130.0f / 60000.0f - 0.5f);
    // The tick counter wrapped between the start and now: the unsigned difference is 100 ms.
    EXPECT_FLOAT_EQ(beatOfTicks(50, 0xFFFFFFFFu - 49, 60.0f, 0.0f), 0.1f);
}

TEST(Clock, StepTargets) {
    // The targets are the whole steps on either side of beat / step cut towards zero, with
    // stepping back held at 0. For beat 5.5 and step 2 the quotient is 2, giving 1 * 2 = 2 and 3 *
    // 2 = 6. Cutting towards zero, not down, is what sends -0.5 forward to 16 instead of 0.
    struct Case {
        float beat, step, back, forward;
    } cases[] = {
        {5.5f, 2.0f, 2.0f, 6.0f},     {4.0f, 2.0f, 2.0f, 6.0f},    {3.0f, 16.0f, 0.0f, 16.0f},
        {16.0f, 16.0f, 0.0f, 32.0f},  {-0.5f, 16.0f, 0.0f, 16.0f}, {1.9f, 2.0f, 0.0f, 2.0f},
        {15.99f, 16.0f, 0.0f, 16.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(stepBackTarget(c.beat, c.step), c.back) << c.beat << " step " << c.step;
        EXPECT_FLOAT_EQ(stepForwardTarget(c.beat, c.step), c.forward) << c.beat << " step " << c.step;
    }
}

TEST(Clock, EndOfDemoRule) {
    // The beat must be past the end, not merely on it, and at 10000 the rule no longer applies.
    // Having been opened blocks quitting even when nothing is visible now.
    struct Case {
        float beat, end;
        bool visible, opened, quits;
    } cases[] = {
        {480.5f, 480.0f, false, false, true},  {480.0f, 480.0f, false, false, false},
        {9999.0f, 480.0f, false, false, true}, {10000.0f, 480.0f, false, false, false},
        {500.0f, 480.0f, true, true, false},   {500.0f, 480.0f, false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(endOfDemoReached(c.beat, c.end, c.visible, c.opened), c.quits)
            << "beat " << c.beat << " visible " << c.visible << " opened " << c.opened;
}

TEST_F(TransportFixture, FirstFrameWithDefaultsIsBeforeZeroAndZeroIs230msIn) {
    ticks.now = 5000;
    transport.restartClock();
    EXPECT_FLOAT_EQ(transport.advanceClock(), -0.5f);
    ticks.now = 5230;
    // 230 ms is 0.4983 beats, so the result is about -0.0017 rather than 0. The tolerance covers
    // the cut-off fraction of a millisecond.
    EXPECT_NEAR(transport.advanceClock(), 0.0f, 0.002f);

    transport.seekToBeat(0.0f);
    ASSERT_EQ(music.positions.size(), 1u);
    EXPECT_DOUBLE_EQ(music.positions.back(), 0.230);
    // The seek stores the requested beat exactly, not the slightly lower one that the
    // whole-millisecond start tick would give back.
    EXPECT_EQ(shell.currentBeat, 0.0f);
    EXPECT_EQ(shell.startTicks, 5230u - 230u);
}

TEST_F(TransportFixture, PauseSeekResumeContinuesFromTheSeekTarget) {
    ticks.now = 1000;
    transport.restartClock();
    transport.seekToBeat(10.0f);
    transport.togglePlay();
    EXPECT_TRUE(tempo.paused);
    EXPECT_EQ(music.pauses, 1);

    ticks.now = 9000;  // time passes while paused: the beat holds
    EXPECT_FLOAT_EQ(transport.advanceClock(), 10.0f);
    transport.seekToBeat(20.0f);
    // The music is placed at whole milliseconds turned into seconds, here 9461 ms as 9.461.
    // Seeking while paused must move both music and beat without resuming.
    EXPECT_DOUBLE_EQ(music.positions.back(), musicMsOfBeat(20.0f, 130.0f, 0.5f) / 1000.0);
    EXPECT_FLOAT_EQ(transport.advanceClock(), 20.0f);
    EXPECT_TRUE(tempo.paused);

    ticks.now = 12000;
    transport.togglePlay();
    EXPECT_EQ(music.resumes, 1);
    // Resuming moves the start tick to 12000 - 9461 = 2539, so the 3000 ms spent paused do not
    // count. One millisecond is about 0.0022 beats, hence the tolerance of 0.003.
    EXPECT_NEAR(transport.advanceClock(), 20.0f, 0.003f);
    // Integer division makes a beat 461 ms, so four beats add 1844 ms and the clock reads about
    // 23.994. The wider tolerance allows for this.
    ticks.now = 12000 + 60000 / 130 * 4;
    EXPECT_NEAR(transport.advanceClock(), 24.0f, 0.01f);
}

// A soundtrack started from its beginning (an import brought it) follows the picture.
TEST_F(TransportFixture, ANewSoundtrackGoesOnFromTheCurrentBeatAndStaysPausedWhenPlaybackIs) {
    for (const bool paused : {false, true}) {
        tempo.paused = paused;
        shell.currentBeat = 12.0f;
        ticks.now = 5000;
        // Both passes share one fixture, so the recorded calls are cleared to keep the first pass
        // out of the second's checks.
        music.positions.clear();
        music.pauses = 0;
        transport.soundtrackStarted();
        ASSERT_FALSE(music.positions.empty());
        EXPECT_DOUBLE_EQ(music.positions.back(), musicMsOfBeat(12.0f, 130.0f, 0.5f) / 1000.0) << paused;
        // A soundtrack that has just started is already playing, so it needs one pause call to
        // match paused playback.
        EXPECT_EQ(music.pauses, paused ? 1 : 0);
        EXPECT_NEAR(transport.advanceClock(), 12.0f, 0.003f);
    }
}

TEST_F(TransportFixture, SeekBeforeMusicStartClampsTheMusicButKeepsTheBeat) {
    ticks.now = 10000;
    // Beat -3 would be -1153 ms, which the music cannot play, so it goes to 0 and the start tick
    // becomes now.
    transport.seekToBeat(-3.0f);
    EXPECT_DOUBLE_EQ(music.positions.back(), 0.0);
    EXPECT_EQ(shell.startTicks, 10000u);
    EXPECT_FLOAT_EQ(shell.currentBeat, -3.0f);
    EXPECT_FLOAT_EQ(transport.advanceClock(), -0.5f);  // the next frame follows the clamped music
}

TEST_F(TransportFixture, ResumeBeforeMusicStartIsNotClamped) {
    ticks.now = 10000;
    tempo.paused = true;
    shell.currentBeat = -1.0f;  // ms(-1) = trunc(-0.5 * 60000 / 130) = -230
    transport.togglePlay();
    // The start tick lies 230 ms in the future. The clock must read that difference as -230 ms,
    // not as a huge unsigned number, to get back to about -1.
    EXPECT_EQ(shell.startTicks, 10230u);
    EXPECT_NEAR(transport.advanceClock(), -1.0f, 0.003f);  // within the truncated millisecond
}

TEST_F(TransportFixture, LoopEventJumpsToItsStartInTheSameFrame) {
    Event loop;
    loop.startBeat = 8.0f;
    loop.endBeat = 12.0f;
    // The shell only points at the event, so the event has to outlive its use here.
    shell.loopEvent = &loop;
    transport.restartClock();
    struct Case {
        float beat;
        // The end beat belongs to the jump: 12.0 goes back to 8, 11.99 does not. A beat before the
        // loop, such as 3, is left to play into it.
        float after;
    } cases[] = {{11.99f, 11.99f}, {12.0f, 8.0f}, {13.5f, 8.0f}, {3.0f, 3.0f}};
    for (const auto& c : cases) {
        shell.currentBeat = c.beat;
        transport.applyLoopRule();
        EXPECT_FLOAT_EQ(shell.currentBeat, c.after) << "from beat " << c.beat;
    }
}

TEST_F(TransportFixture, StepsAndCue) {
    shell.currentBeat = 5.5f;
    transport.stepBack(2.0f);
    EXPECT_FLOAT_EQ(shell.currentBeat, 2.0f);
    // Set again because stepping back has already moved the beat to 2.
    shell.currentBeat = 5.5f;
    transport.stepForward(2.0f);
    EXPECT_FLOAT_EQ(shell.currentBeat, 6.0f);
    shell.currentBeat = 3.0f;
    transport.stepBack(16.0f);
    EXPECT_FLOAT_EQ(shell.currentBeat, 0.0f);
    shell.cueBeat = 42.0f;
    transport.jumpToCue();
    EXPECT_FLOAT_EQ(shell.currentBeat, 42.0f);
}

TEST_F(TransportFixture, FirstFullscreenToggleGoesWindowedAndResizable) {
    transport.toggleFullscreen();
    transport.toggleFullscreen();
    // The state starts as fullscreen, so the first toggle leaves it and the second returns. The
    // comparison also fixes the order: the mode changes first, then whether the window can be
    // resized.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"windowed", "resizable", "desktop", "fixed"}));
    EXPECT_TRUE(shell.isFullscreen);
}
