// Chunked renders as a render farm runs them: each chunk rendered by its own process, then
// velloran-tool join, compared byte for byte with one render of the whole.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/RenderFixtures.h"
#include "tests/support/TestSupport.h"

using namespace velloran;
using namespace velloran::test;

namespace fs = std::filesystem;

namespace {

// Goes with each render in the comparison, so that processes started at different moments share
// one date. Without it, a fixture that draws iDate could differ between the chunks and the whole.
const std::string Dated = "env SOURCE_DATE_EPOCH=1700000000";

// The chunks starting at `starts` (the last one asks for more frames than are left), rendered
// last first, joined, and compared with one render.
std::string joinedDifference(const fs::path& dir, const std::string& project, int fps,
                             const std::vector<int64_t>& starts, const std::string& size = "32x18") {
    const std::string common = project + " --size " + size + " --fps " + std::to_string(fps);
    const ToolOutcome one = runTool(dir, "render " + common + " --out one", Dated);
    // A failed tool comes back as text, just as a difference does. Callers need only compare with
    // the empty string, and the tool's own message then shows in the test's output.
    if (one.exitCode != 0) return "one render: " + one.err;
    std::string chunks;
    // The index is unsigned, so it is tested before it is lowered: four chunks run as 3, 2, 1, 0
    // and the loop ends without wrapping.
    for (std::size_t i = starts.size(); i-- > 0;) {
        // A chunk reaches up to the next one's start. Starts of 0, 7, 13 and 20 give counts of 7,
        // 6 and 7, and 100000 for the last, which has to stop at the project's end by itself.
        const int64_t count = i + 1 < starts.size() ? starts[i + 1] - starts[i] : 100000;
        const std::string folder = "chunk" + std::to_string(i);
        const ToolOutcome chunk = runTool(dir,
                                          "render " + common + " --out " + folder + " --first-frame " +
                                              std::to_string(starts[i]) + " --frame-count " + std::to_string(count),
                                          Dated);
        if (chunk.exitCode != 0) return folder + ": " + chunk.err;
        // Put in front, because the chunks are rendered last first: the list still reads chunk0,
        // chunk1 and so on. It ends in a space, which the join command below relies on.
        chunks = folder + " " + chunks;
    }
    const ToolOutcome joined = runTool(dir, "join " + chunks + "--out joined");
    if (joined.exitCode != 0) return "join: " + joined.err;
    return renderDifference(dir / "one", dir / "joined");
}

}  // namespace

TEST(ChunkEndToEnd, JoinedChunksAreOneRenderByteForByte) {
    struct Case {
        const char* name;
        FixtureKind kind;
        int fps;
        std::vector<int64_t> starts;
    };
    // The starts are mostly uneven, so chunk borders do not fall on a regular grid. At 120 fps the
    // first chunk is a single frame, at 7 fps the middle one is.
    const Case cases[] = {
        {"24 fps, odd chunk starts", FixtureKind::Sound, 24, {0, 7, 13, 20}},
        {"25 fps", FixtureKind::Sound, 25, {0, 6, 12, 19}},
        {"30 fps", FixtureKind::Sound, 30, {0, 8, 16, 23}},
        {"50 fps", FixtureKind::Sound, 50, {0, 13, 26, 38}},
        {"60 fps", FixtureKind::Sound, 60, {0, 15, 31, 46}},
        {"120 fps", FixtureKind::Sound, 120, {0, 1, 61, 119}},
        {"7 fps, a chunk of one frame", FixtureKind::Sound, 7, {0, 3, 4}},
        {"iFrame, iDate and iTimeDelta", FixtureKind::FrameInputs, 24, {0, 5, 11, 17}},
        {"iDate and iTimeDelta, no warm-up", FixtureKind::DateAndDelta, 30, {0, 9, 17}},
        {"a feedback effect, warmed up", FixtureKind::Feedback, 24, {0, 9, 14, 21}},
    };
    for (const Case& c : cases) {
        // A new folder for each case: the chunk names repeat, and chunks left by the case before
        // could be taken for finished ones.
        ScratchDir dir;
        writeFixture(dir.path(), c.kind);
        EXPECT_EQ(joinedDifference(dir.path(), "project.json", c.fps, c.starts), "") << c.name;
    }
}

// ShaderToy buffer passes that read themselves, Common code and a sound channel, as imported.
TEST(ChunkEndToEnd, ImportedShaderToyBuffersJoinAsOneRender) {
    ScratchDir dir;
    const ToolOutcome import = runTool(
        dir.path(), "import-shadertoy '" + testDataPath("../../examples/shadertoy/trails.json") + "' --out st --end 1");
    ASSERT_EQ(import.exitCode, 0) << import.err;
    // The import wrote its project into st, so the renders and the join run there.
    EXPECT_EQ(joinedDifference(dir.path() / "st", "content.dat.json", 30, {0, 11, 17, 25}), "");
    const std::string info =
        runCommand("cd '" + dir.file("st") + "' && " + binaryPath("velloran-tool") + " info content.dat.json");
    // Shows that the project does need earlier frames drawn first. Otherwise the equal result
    // above would say nothing about the warm-up.
    EXPECT_NE(info.find("warm_up: a render starting after beat 0.000000 first draws"), std::string::npos) << info;
}

TEST(ChunkEndToEnd, RerunsSkipFinishedChunksAndJoinRefusesWhatIsNotOneRender) {
    ScratchDir dir;
    writeFixture(dir.path(), FixtureKind::Feedback);
    const fs::path d = dir.path();
    const std::string info =
        runCommand("cd '" + d.string() + "' && " + binaryPath("velloran-tool") + " info project.json");
    EXPECT_NE(info.find("warm_up: a render starting after beat 0.500000 first draws, unwritten, every frame from there "
                        "to its first frame (effects drawing from earlier frames: \"trail\", \"show\")"),
              std::string::npos)
        << info;
    // Folders lie beside the project, so a second call with the same arguments meets the chunk
    // that the first one left.
    auto chunk = [&](const std::string& folder, int first, int count, const std::string& more = "") {
        return runTool(d, "render project.json --size 16x16 --fps 10 --out " + folder + " --first-frame " +
                              std::to_string(first) + " --frame-count " + std::to_string(count) + more);
    };
    ASSERT_EQ(chunk("a", 0, 4).exitCode, 0);
    // Frames 4 to 10 follow the 0 to 3 of "a"; together they are the whole render of 11 frames.
    // Rendered on its own, this chunk has to warm up its feedback effects.
    const ToolOutcome b = chunk("b", 4, 7);
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // Frame 4 is beat 0.8; the event of the effects that draw from earlier frames starts at 0.5,
    // between frames 2 and 3.
    EXPECT_NE(b.err.find("drawing frames 2 to 3 first, unwritten"), std::string::npos) << b.err;

    // A finished chunk is found again at once and left as it is.
    const auto written = fs::last_write_time(d / "b/frames/00005.png");
    const ToolOutcome again = chunk("b", 4, 7);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("frames 4 to 10 are complete in b already; nothing to do"), std::string::npos)
        << again.err;
    // The unchanged time proves that the frame was not written again, which the exit code alone
    // would not show.
    EXPECT_EQ(fs::last_write_time(d / "b/frames/00005.png"), written);
    // One that lost a frame is rendered again.
    fs::remove(d / "b/frames/00007.png");
    const ToolOutcome mended = chunk("b", 4, 7);
    EXPECT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_TRUE(fs::exists(d / "b/frames/00007.png"));

    // This chunk and the next start at frame 4, right after "a", so that the frame rate or the
    // size is what join objects to and not a gap before them.
    ASSERT_EQ(
        runTool(d, "render project.json --size 16x16 --fps 12 --out other --first-frame 4 --frame-count 9").exitCode,
        0);
    ASSERT_EQ(
        runTool(d, "render project.json --size 16x8 --fps 10 --out small --first-frame 4 --frame-count 7").exitCode, 0);
    struct Case {
        const char* name;
        const char* chunks;
        const char* says;
    };
    // Each list of chunks has one thing wrong, and the text is the part of the message that must
    // name it, with the folders or frames concerned.
    const Case cases[] = {
        {"a missing chunk", "a", "frames 4 to 10 are in no chunk (one is missing at the end)"},
        {"another frame rate", "a other", "other is of another frame rate than a"},
        {"another size", "a small", "small is of another size than a"},
        {"an overlap", "a b b", "b and b both hold frame 4"},
        {"a folder that is no chunk", "a nothing", "nothing is not a finished render (no chunk.json)"},
    };
    for (const Case& c : cases) {
        const ToolOutcome refused = runTool(d, std::string("join ") + c.chunks + " --out joined");
        EXPECT_EQ(refused.exitCode, 1) << c.name;
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << c.name << ": " << refused.err;
        // One newline means that the refusal is a single line, with no further errors after it.
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << c.name << ": " << refused.err;
        // A refused join must leave no output folder. All cases use the same name, so a folder
        // left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(d / "joined")) << c.name << " wrote something";
    }
    // Comes after the cases above, which need "b" whole to be refused for their own reasons. Only
    // the image goes, so join has to look for the frames themselves.
    fs::remove(d / "b/frames/00006.png");
    const ToolOutcome incomplete = runTool(d, "join a b --out joined");
    EXPECT_EQ(incomplete.exitCode, 1);
    EXPECT_NE(incomplete.err.find("b lacks its frame 00006.png"), std::string::npos) << incomplete.err;
}
