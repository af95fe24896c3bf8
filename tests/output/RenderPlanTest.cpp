/*
 * Pins the path from command line options to a frame plan, and from the plan to beats, sound
 * positions, file names and progress text. A plan turns a span of beats, a tempo and a frame rate
 * into numbered frames, and a chunk is a part of that plan which keeps the whole render's frame
 * numbers. The expected values are mostly worked out by hand from tempo and rate. Options or spans
 * that cannot be rendered must raise RenderUsageError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <vector>

#include "output/RenderPlan.h"

using namespace velloran;

TEST(RenderPlan, OptionsTakeDefaultsAndEveryValue) {
    const RenderOptions defaults = parseRenderOptions({"--out", "out"});
    EXPECT_EQ(defaults.project, "content.dat.json");
    EXPECT_EQ(defaults.outputFolder, "out");
    EXPECT_EQ(defaults.fps, 60);
    EXPECT_EQ(defaults.width, 1920);
    EXPECT_EQ(defaults.height, 1080);
    EXPECT_FALSE(defaults.fromBeat);
    EXPECT_FALSE(defaults.toBeat);
    EXPECT_TRUE(defaults.videoFile.empty());

    // The project is the one argument without an option name, and it stands between options here
    // to show that its place does not matter.
    const RenderOptions all = parseRenderOptions({"--fps", "25", "demo.exe", "--size", "1280x720", "--from", "8",
                                                  "--to", "16.5", "--out", "o", "--video", "v.mp4"});
    EXPECT_EQ(all.project, "demo.exe");
    EXPECT_EQ(all.fps, 25);
    EXPECT_EQ(all.width, 1280);
    EXPECT_EQ(all.height, 720);
    EXPECT_EQ(all.fromBeat, 8.0);
    EXPECT_EQ(all.toBeat, 16.5);
    EXPECT_EQ(all.videoFile, "v.mp4");
}

TEST(RenderPlan, BadOptionsAreOneLineErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // The values fail in different ways: missing, zero, negative, followed by stray text, or not a
    // number. "nan" is listed because common number parsers accept it, yet it names no beat.
    const Case cases[] = {
        {{}, "--out"},
        {{"p.json"}, "--out"},
        {{"--out"}, "--out needs a value"},
        {{"--out", "o", "--fps", "0"}, "--fps"},
        {{"--out", "o", "--fps", "-3"}, "--fps"},
        {{"--out", "o", "--fps", "24fps"}, "--fps"},
        {{"--out", "o", "--size", "0x720"}, "--size"},
        {{"--out", "o", "--size", "1280x0"}, "--size"},
        {{"--out", "o", "--size", "1280"}, "--size"},
        {{"--out", "o", "--size", "axb"}, "--size"},
        {{"--out", "o", "--from", "eight"}, "--from"},
        {{"--out", "o", "--to", "nan"}, "--to"},
        {{"--out", "o", "--speed", "2"}, "unknown option --speed"},
        {{"--out", "o", "a.json", "b.json"}, "one project"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        try {
            parseRenderOptions(c.args);
            ADD_FAILURE() << "accepted: " << joined;
        } catch (const RenderUsageError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.mentions), std::string::npos) << joined << "-> " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << joined;
        }
    }
}

// Start and end frames both count, so the result is the whole frames in the span plus one. 64
// beats at 120 bpm last 32 s, which is 1920 frames at 60 fps and gives 1921. 8 beats at 130 bpm at
// 10 fps reach 36.9, so frame 36 is the last and the count is 37. A reversed span or a tempo of
// zero gives an empty plan, not an error.
TEST(RenderPlan, FrameCountsFollowTheEditorsExport) {
    struct Case {
        const char* name;
        double from, to, bpm;
        int fps;
        int64_t frames;
    };
    const Case cases[] = {
        {"64 beats at 120 bpm end on frame 1920", 0, 64, 120, 60, 1921},
        {"an end between frames", 0, 8, 130, 10, 37},
        {"a span that starts later", 8, 16, 120, 60, 241},
        {"one frame when start and end meet", 4, 4, 120, 60, 1},
        {"an end before the start", 8, 4, 120, 60, 0},
        {"no tempo", 0, 8, 0, 60, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(planFrames(c.from, c.to, c.bpm, c.fps).frameCount, c.frames) << c.name;
}

// A tempo or span no render can reach is refused with one line; no frame or mix frame count
// overflows on the way, and mix frames of absurd beats saturate.
TEST(RenderPlan, HostileSpansAreRefusedAndNothingOverflows) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        // At 120 bpm and 60 fps a beat lasts 30 frames, so multiplying a frame number by 2.0 /
        // 60.0 gives its beat. The last case thus ends exactly on frame MaxRenderFrames. The far
        // start is refused although its span is a single frame, because the frame's own number is
        // out of reach.
        double from, to, bpm;
    } cases[] = {
        {"tempo of 1e-45", 0, 64, 1e-45},
        {"end beat of 3.4e38", 0, 3.4e38, 120},
        {"infinite end", 0, inf, 120},
        {"start far away", 3.4e38, 3.4e38, 120},
        {"one frame past the limit", 0, static_cast<double>(MaxRenderFrames) * 2.0 / 60.0, 120},
    };
    for (const auto& c : cases) {
        try {
            planFrames(c.from, c.to, c.bpm, 60);
            ADD_FAILURE() << c.name << " planned";
        } catch (const RenderUsageError& error) {
            EXPECT_NE(std::string(error.what()).find("lies beyond frame 2147483648"), std::string::npos)
                << error.what();
        }
    }
    // Ends on frame MaxRenderFrames - 2, so with frame 0 the count is one more. At 48000 Hz and 60
    // fps a frame lasts 800 samples, which makes the last product exact.
    const FramePlan longest = planFrames(0, (static_cast<double>(MaxRenderFrames) - 2.0) * 2.0 / 60.0, 120, 60);
    EXPECT_EQ(longest.frameCount, MaxRenderFrames - 1);
    EXPECT_EQ(longest.mixFrameOf(longest.frameCount - 1, 48000), (MaxRenderFrames - 2) * 800);
    // The bound of 4e18 leaves room in 64 bits: even the sum or difference of two such positions
    // stays within the limit of about 9.2e18.
    for (const double beat : {3.4e38, -inf, inf, std::nan("")}) {
        const int64_t frame = mixFrameOfBeat(beat, 1e-45, 48000);
        EXPECT_LE(std::abs(frame), int64_t{4000000000000000000}) << beat;
    }
}

TEST(RenderPlan, FramesSitOnTheTimelineAtFrameTimes) {
    // Starts at beat 8, which is 4 s into the timeline at 120 bpm. Sound positions count from beat
    // 0, so frame 0 of this plan already sits at 4 * 44100, while mixFramesFor takes a bare frame
    // count and knows no start.
    const FramePlan plan = planFrames(8, 16, 120, 60);
    EXPECT_DOUBLE_EQ(plan.beatOfFrame(0), 8.0);
    EXPECT_DOUBLE_EQ(plan.beatOfFrame(30), 9.0);
    EXPECT_EQ(plan.mixFrameOf(0, 44100), 4 * 44100);
    EXPECT_EQ(plan.mixFrameOf(60, 44100), 5 * 44100);
    EXPECT_EQ(FramePlan::mixFramesFor(61, 60, 44100), 61 * 735);
    // The product is 20353.85, so a beat's position is rounded to the nearest sample, not cut down
    // to 20353.
    EXPECT_EQ(mixFrameOfBeat(1.0, 130, 44100), 20354);  // 60 / 130 s
    EXPECT_EQ(frameFileName(42), "00042.png");
    EXPECT_EQ(frameFileName(42, 6), "000042.png");
    EXPECT_EQ(frameNameDigits(99999), 5);
    EXPECT_EQ(frameNameDigits(100000), 6) << "names widen once the numbers need it, so they still sort";
    EXPECT_EQ(frameNameDigits(0), 5);
}

// Chunks that follow each other hold every frame and every sample of the one render once: the
// sound of frame k starts at floor(k * 44100 / fps) whatever the frame rate.
TEST(RenderPlan, ChunksSplitFramesAndSamplesWithoutGapOrOverlap) {
    // At 24, 120 and 1000 fps a frame does not last a whole number of samples. At 24 fps it is
    // 1837.5, so frames 1 and 2 start at 1837 and 3675 and lengths alternate between 1837 and
    // 1838.
    for (const int fps : {24, 25, 30, 50, 60, 120, 7, 1000}) {
        const FramePlan whole = planFrames(0, 64, 130, fps);
        const int64_t starts[] = {0, 1, 7, whole.frameCount / 3, whole.frameCount - 1};
        for (const int64_t start : starts) {
            // Asks for far more frames than remain, so the plan has to cut the count at the end of
            // the render.
            const FramePlan chunk = planChunk(whole, start, 1000000);
            EXPECT_EQ(chunk.endFrame(), whole.endFrame()) << fps << " fps: the last chunk stops at the demo's end";
            // Compared exactly, with the same frame number for both: a chunk must compute beats as
            // the whole render does, not count them up from its own start.
            EXPECT_EQ(chunk.beatOfFrame(start), whole.beatOfFrame(start)) << fps << " fps, frame " << start;
            EXPECT_EQ(chunk.mixFrameOf(start, 44100), start * 44100 / fps) << fps << " fps, frame " << start;
        }
        int64_t samples = 0;
        for (int64_t first = 0; first < whole.frameCount; first += 37) {
            const FramePlan chunk = planChunk(whole, first, 37);
            // Taking the difference of two absolute positions makes neighbouring chunks share
            // their border, so rounding cancels in the sum. Rounding each chunk's length by itself
            // could lose or add samples.
            samples += chunk.mixFrameOf(chunk.endFrame(), 44100) - chunk.mixFrameOf(chunk.firstFrame, 44100);
        }
        EXPECT_EQ(samples, FramePlan::mixFramesFor(whole.frameCount, fps, 44100)) << fps << " fps";
    }
    // 4 beats at 120 bpm and 10 fps give frames 0 to 20, so 21 is the first number past the end.
    EXPECT_THROW(planChunk(planFrames(0, 4, 120, 10), 21, 5), RenderUsageError) << "a chunk past the end";
    EXPECT_THROW(planFrames(0, 1e30, 120, 60), RenderUsageError) << "more frames than 64-bit sample numbers allow";
    EXPECT_THROW(FramePlan::mixFramesFor(INT64_MAX / 2, 60, 44100), RenderUsageError);
}

TEST(RenderPlan, ChunkOptionsGoTogetherAndAloneFromBeats) {
    const RenderOptions chunk = parseRenderOptions({"--out", "o", "--first-frame", "74", "--frame-count", "37"});
    EXPECT_EQ(chunk.firstFrame, 74);
    EXPECT_EQ(chunk.frameCount, 37);
    EXPECT_FALSE(chunk.ignoreBuildErrors);
    EXPECT_TRUE(parseRenderOptions({"--out", "o", "--ignore-build-errors"}).ignoreBuildErrors);
    EXPECT_TRUE(parseRenderOptions({"--count-frames"}).countFrames) << "counting needs no output folder";
    // Either chunk option alone, an empty chunk, a negative or huge first frame, and a chunk
    // combined with a start beat. Each list needs at least four entries, since the failure message
    // reads args[2] and args[3].
    const std::vector<std::string> refused[] = {
        {"--out", "o", "--first-frame", "3"},
        {"--out", "o", "--frame-count", "3"},
        {"--out", "o", "--first-frame", "0", "--frame-count", "0"},
        {"--out", "o", "--first-frame", "-1", "--frame-count", "3"},
        {"--out", "o", "--first-frame", "2000000000000", "--frame-count", "3"},
        {"--out", "o", "--first-frame", "0", "--frame-count", "3", "--from", "2"},
    };
    for (const auto& args : refused)
        EXPECT_THROW(parseRenderOptions(args), RenderUsageError) << args[2] << " " << args[3];
}

TEST(RenderPlan, ProgressShowsCountRateAndTimeLeft) {
    // 120 frames in 4 s is 30 fps, and the 1680 left take 56 s. With no frame done there is no
    // rate to divide by, so rate and time left are omitted.
    EXPECT_EQ(progressText(120, 1800, 4.0), "frame 120 of 1800, 30.0 fps, 0:56 left");
    EXPECT_EQ(progressText(0, 10, 0.0), "frame 0 of 10");
}
