/*
 * Runs the built programs as separate processes in scratch directories and judges them by window
 * pixels, exit codes, printed text and crash.txt. One path goes from a JSON project straight to
 * the screen; another has velloran-tool export a player that carries its project, then plays it,
 * ends it early or damages its bytes. The rest check what the tool reports, and that start-up and
 * the tool name the same missing file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/support/ColourProject.h"
#include "tests/support/MissingFileProjects.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavFile.h"
#include "tests/support/X11Window.h"

using namespace velloran;
using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

const char* const Title = "Velloran :: 0.10";

// One second of a square wave, stereo 44.1 kHz.
std::string toneWav() {
    // The sign flips every 50 frames, so one period is 100 frames and the tone is 44100 / 100 =
    // 441 Hz. The channel is ignored, so both sides are equal.
    const std::vector<uint8_t> wav =
        makeWav(44100, 2, 44100, [](std::size_t frame, int) { return int16_t((frame / 50) % 2 ? 8000 : -8000); });
    return std::string(wav.begin(), wav.end());
}

std::string output(const ScratchDir& dir) { return readFile(dir.file("output.txt")); }

// `project` exported by velloran-tool as the player `name` in `dir`, with no project file left
// beside it: what the player shows is what it carries.
void exportPlayer(const ScratchDir& dir, const std::string& project, const std::string& name) {
    // The ASSERT below only leaves this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop there as well.
    writeFile(dir.file("project.json"), project);
    ChildProcess tool(binaryPath("velloran-tool"), {"export", "project.json", name}, dir.path(), dir.file("tool.txt"));
    ASSERT_EQ(tool.wait(60s), 0) << readFile(dir.file("tool.txt"));
    std::filesystem::remove(dir.file("project.json"));
}

}  // namespace

TEST(ProjectEndToEnd, JsonProjectIsOnScreenAndThePlayerEndsByItself) {
    X11Session x;
    ASSERT_TRUE(x.ok());
    ScratchDir dir;
    writeFile(dir.file("content.dat.json"), colourProject("1.0, 0.0, 0.0, 1.0", 6.0f));
    ChildProcess player(binaryPath("velloran"), {}, dir.path(), dir.file("output.txt"));
    auto window = x.waitForWindow(Title, 20s);
    ASSERT_TRUE(window) << output(dir);
    auto g = x.geometry(*window);
    EXPECT_TRUE(velloran::test::waitFor(
        [&] {
            return colourNear(x.pixel(*window, g.width / 2, g.height / 2), {255, 0, 0, 255}, 8);
        },
        30s))
        << output(dir);
    // wait gives the exit code. Nothing asks the player to quit, so 0 here means it reached its
    // end beat by itself.
    EXPECT_EQ(player.wait(30s), 0) << "the demo should end after beat 6; output:\n" << output(dir);
    EXPECT_FALSE(std::filesystem::exists(dir.file("crash.txt")));
}

TEST(ProjectEndToEnd, ExportedPlayerPlaysItsProjectOnceAndEnds) {
    ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(exportPlayer(dir, colourProject("0.0, 0.0, 1.0, 1.0", 2.0f, toneWav()), "player"));

    // The exported file is the program, the binary project, its length and "DEMO".
    const std::string exported = readFile(dir.file("player"));
    const std::string program = readFile(binaryPath("velloran"));
    // Has to stop the test when it fails: the sizes are unsigned, so with a shorter file the
    // subtractions below would wrap round to huge offsets.
    ASSERT_GT(exported.size(), program.size() + 8);
    EXPECT_EQ(exported.compare(0, program.size(), program), 0);
    EXPECT_EQ(exported.substr(exported.size() - 4), "DEMO");
    uint32_t length = 0;
    // The length sits in the 4 bytes before "DEMO", at an offset that need not be aligned for a
    // uint32_t, hence the copy.
    std::memcpy(&length, exported.data() + exported.size() - 8, 4);
    EXPECT_EQ(length, exported.size() - program.size() - 8);

    X11Session x;
    ChildProcess player(dir.file("player"), {}, dir.path(), dir.file("output.txt"));
    auto window = x.waitForWindow(Title, 20s);
    ASSERT_TRUE(window) << output(dir);
    // The player holds its loader for about 4 s, then plays 2 beats and ends by itself.
    EXPECT_EQ(player.wait(40s), 0) << output(dir);
    EXPECT_FALSE(std::filesystem::exists(dir.file("crash.txt")));
}

// Escape ends the exported player at once, during the loader's hold as well as later.
TEST(ProjectEndToEnd, EscapeDuringThePlayersLoaderHoldEndsIt) {
    ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(exportPlayer(dir, colourProject("0.0, 1.0, 0.0, 1.0", 64.0f), "player"));

    X11Session x;
    ChildProcess player(dir.file("player"), {}, dir.path(), dir.file("output.txt"));
    auto window = x.waitForWindow(Title, 20s);
    ASSERT_TRUE(window) << output(dir);
    std::this_thread::sleep_for(300ms);  // inside the hold of about 4 s, long before beat 64
    int rc = 0;
    // The window gets the focus first, because the key goes to whichever window has it. Holding
    // Escape for 0.1 s keeps the press and the release apart.
    runCommand("xdotool windowfocus --sync " + std::to_string(*window) + " keydown Escape sleep 0.1 keyup Escape", &rc);
    ASSERT_EQ(rc, 0) << "xdotool failed";
    // 64 beats at 120 bpm take 32 s, so an end within 8 s can only come from the key and not from
    // the end beat.
    EXPECT_EQ(player.wait(8s), 0) << "Escape was swallowed; output:\n" << output(dir);
}

TEST(ProjectEndToEnd, DamagedAppendedProjectsEndWithAMessageInCrashTxt) {
    ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(exportPlayer(dir, colourProject("0.0, 1.0, 0.0, 1.0", 2.0f), "good"));
    const std::string good = readFile(dir.file("good"));
    const std::string program = readFile(binaryPath("velloran"));
    // Just the project's bytes: the program in front and the 8 bytes of length and "DEMO" behind
    // are cut off, so each case can put its own footer on.
    const std::string record = good.substr(program.size(), good.size() - program.size() - 8);
    auto footer = [](uint32_t length) {
        std::string f(reinterpret_cast<const char*>(&length), 4);
        return f + "DEMO";
    };

    // The cases break different things: a footer that agrees with a halved record, a length larger
    // than the whole file, no footer at all, and a right length over zeroed content. Each must be
    // noticed, and none may start as a player without a project.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated record", program + record.substr(0, record.size() / 2) + footer(uint32_t(record.size() / 2))},
        {"footer longer than the file", program + record + footer(0x7fffff00u)},
        {"cut short, footer and all", program + record.substr(0, record.size() / 2)},
        {"project bytes all zero", program + std::string(record.size(), '\0') + footer(uint32_t(record.size()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("damaged");
        // Otherwise the crash.txt of the case before would satisfy the checks below. In the first
        // round there is none, which remove accepts.
        std::filesystem::remove(dir.file("crash.txt"));
        writeFile(path, c.bytes);
        // writeFile makes an ordinary file, and it needs the execute permission before it can be
        // started.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        ChildProcess player(path, {}, dir.path(), dir.file("output.txt"));
        EXPECT_EQ(player.wait(30s), 1) << output(dir);
        ASSERT_TRUE(std::filesystem::exists(dir.file("crash.txt"))) << output(dir);
        const std::string crash = readFile(dir.file("crash.txt"));
        // rfind with position 0 looks only at the start, so the message must begin with this text.
        EXPECT_EQ(crash.rfind("Fatal error: ", 0), 0u) << crash;
        EXPECT_NE(crash.find("damaged"), std::string::npos) << "the message names the file: " << crash;
    }
}

TEST(ProjectEndToEnd, ToolReportsProblemsAndFailsClearly) {
    ScratchDir dir;
    writeFile(dir.file("project.json"), colourProject("1.0, 1.0, 1.0, 1.0", 2.0f));
    int rc = 0;
    const std::string tool = binaryPath("velloran-tool");
    std::string info = runCommand("cd " + dir.path().string() + " && " + tool + " info project.json 2>&1", &rc);
    EXPECT_EQ(rc, 0) << info;
    EXPECT_NE(info.find("effects: 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("bpm: 120.000000\n"), std::string::npos) << info;
    EXPECT_NE(info.find("problems: 0\n"), std::string::npos) << info;

    // A round trip from JSON to the binary form and back; the && makes a failure of either step
    // show in rc. The shader's path must still be there at the end.
    std::string converted =
        runCommand("cd " + dir.path().string() + " && " + tool + " convert project.json content.dat && " + tool +
                       " convert content.dat back.json 2>&1",
                   &rc);
    EXPECT_EQ(rc, 0) << converted;
    EXPECT_NE(readFile(dir.file("back.json")).find("\"resources/fill.frag\""), std::string::npos);

    std::string missing = runCommand("cd " + dir.path().string() + " && " + tool + " info nothing.dat 2>&1", &rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(missing.find("nothing.dat"), std::string::npos) << missing;
    // A single line break means one line of message and no trace or usage text around it.
    EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 1) << missing;
}

TEST(ProjectEndToEnd, ShowcaseLoadsWithoutProblems) {
    int rc = 0;
    // Run from the project's own directory, so that its relative resource paths resolve.
    const std::string info = runCommand(std::string("cd ") + VELLORAN_SOURCE_DIR + "/examples/showcase && " +
                                            binaryPath("velloran-tool") + " info content.dat.json 2>&1",
                                        &rc);
    EXPECT_EQ(rc, 0) << info;
    // The exit code is not enough, because info also returns 0 for a project with problems.
    EXPECT_NE(info.find("problems: 0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("scenes: 1\n"), std::string::npos) << info;
}

// Every kind of file a project names, missing in turn: start-up stops with crash.txt naming it,
// and `velloran-tool info` counts it among the problems and names it.
TEST(ProjectEndToEnd, AMissingResourceFileOfAnyKindStopsStartUpAndShowsInInfo) {
    const std::string tool = binaryPath("velloran-tool");
    for (const MissingFileProject& c : missingFileProjects()) {
        SCOPED_TRACE(c.kind);
        ScratchDir dir;
        std::filesystem::create_directory(dir.file("resources"));
        writeFile(dir.file("resources/ok.vert"),
                  "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
        writeFile(dir.file("resources/ok.frag"), "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
        // Both glTF files exist but refer to a file that does not, so the missing file is found
        // only by reading them. The two shaders above are complete, which leaves one problem for
        // each project.
        writeFile(dir.file("resources/needs-buffer.gltf"),
                  R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "gone.bin", "byteLength": 36}]})");
        writeFile(dir.file("resources/needs-image.gltf"),
                  R"({"asset": {"version": "2.0"}, "images": [{"uri": "gone.jpg"}]})");
        writeFile(dir.file("content.dat.json"), c.json);

        ChildProcess program(binaryPath("velloran"), {}, dir.path(), dir.file("output.txt"));
        EXPECT_EQ(program.wait(30s), 1) << output(dir);
        ASSERT_TRUE(std::filesystem::exists(dir.file("crash.txt"))) << output(dir);
        const std::string crash = readFile(dir.file("crash.txt"));
        EXPECT_NE(crash.find("File not found: " + c.missing), std::string::npos) << crash;

        int rc = 0;
        const std::string info =
            runCommand("cd " + dir.path().string() + " && " + tool + " info content.dat.json 2>/dev/null", &rc);
        EXPECT_EQ(rc, 0) << info;
        // The count and the name are matched together, so a second problem reported for the same
        // project fails too.
        EXPECT_NE(info.find("problems: 1\nproblem: File not found: " + c.missing + "\n"), std::string::npos) << info;
    }
}
