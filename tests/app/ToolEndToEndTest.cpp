#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

using namespace velloran::test;

namespace {

// A JSON project whose shader texts live in their own files (so loading reads files), with one
// effect drawing them from beat 0 to 8. `textures` is the effect's texture list.
void writeProject(const ScratchDir& dir, const std::string& textures = "") {
    std::filesystem::create_directories(dir.path() / "resources");
    writeFile(dir.file("resources/default.vert"), "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
    writeFile(dir.file("resources/fill.frag"), "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    writeFile(dir.file("project.json"), R"({
  "shaders" : [{"vertex_shader_filename" : "resources/default.vert", "fragment_shader_filename" : "resources/fill.frag",
      "uniform_defs" : []}],
  "effects" : [{"name" : "fill", "program" : "resources/fill.frag", "textures" : [)" + textures + R"(], "effects" : [],
      "font_textures" : [], "feedback" : false, "screen_texture" : false}],
  "events" : [{"type" : 1, "name" : "fill", "effect" : "fill", "start_beat" : 0.0, "end_beat" : 8.0, "visible" : "true"}],
  "music" : "", "bpm" : 120.0, "beat_offset" : 0.0, "end_beat" : 8.0
})");
}

std::string reportOf(const std::string& problems) {
    return "events: 1\neffects: 1\nshaders: 1\ntextures: 0\naudio_samples: 0\nevent_groups: 0\nfonts: 0\n"
           "font_textures: 0\ndatas: 0\nmodels: 0\nscenes: 0\nend_beat: 8.000000\nbpm: 120.000000\n"
           "beat_offset: 0.000000\n" + problems;
}

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs velloran-tool in `dir` with standard output and error kept apart; `withoutDisplay` unsets
// DISPLAY and WAYLAND_DISPLAY, as on a build machine.
Outcome runTool(const std::filesystem::path& dir, const std::string& args, bool withoutDisplay) {
    const std::filesystem::path errFile = dir / "tool-stderr.txt";
    Outcome outcome;
    outcome.out = runCommand("cd '" + dir.string() + "' && " + (withoutDisplay ? "env -u DISPLAY -u WAYLAND_DISPLAY " : "") +
                                 "timeout 60 " + binaryPath("velloran-tool") + " " + args + " 2>'" + errFile.string() + "'",
                             &outcome.exitCode);
    outcome.err = readFile(errFile.string());
    std::filesystem::remove(errFile);
    return outcome;
}

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// Every command, as a pipeline runs it: no display at all. The result alone is on standard output
// (ending in a newline), and each run gives what it gives where a display exists.
TEST(ToolEndToEnd, EveryCommandWorksWithoutADisplayAndPrintsOnlyItsResult) {
    ScratchDir dir;
    writeProject(dir);
    struct Case {
        const char* args;
        int exitCode;
        std::string out;          // exactly
        std::size_t errLines;     // lines on standard error
        const char* errContains;  // "" for nothing in particular
        const char* writes;       // a file the command must create, or ""
    };
    const Case cases[] = {
        {"info project.json", 0, reportOf("problems: 0\n"), 0, "", ""},
        {"convert project.json content.dat", 0, "", 0, "", "content.dat"},
        {"info content.dat", 0, reportOf("problems: 0\n"), 0, "", ""},
        {"convert content.dat back.json", 0, "", 0, "", "back.json"},
        {"info back.json", 0, reportOf("problems: 0\n"), 0, "", ""},
        {"export project.json player", 0, "", 0, "", "player"},
        {"--version", 0, "0.10\n", 0, "", ""},
        {"info nothing.dat", 1, "", 1, "nothing.dat", ""},
        {"convert project.json", 2, "", 1, "velloran-tool --help", ""},
        {"inform project.json", 2, "", 1, "velloran-tool --help", ""},
    };
    for (const Case& c : cases) {
        if (*c.writes) std::filesystem::remove(dir.file(c.writes));
        const Outcome headless = runTool(dir.path(), c.args, true);
        EXPECT_EQ(headless.exitCode, c.exitCode) << c.args << ": " << headless.err;
        EXPECT_EQ(headless.out, c.out) << c.args;
        EXPECT_EQ(lineCount(headless.err), c.errLines) << c.args << ": " << headless.err;
        EXPECT_TRUE(headless.err.empty() || headless.err.back() == '\n') << c.args << ": " << headless.err;
        EXPECT_NE(headless.err.find(c.errContains), std::string::npos) << c.args << ": " << headless.err;
        if (*c.writes) EXPECT_TRUE(std::filesystem::exists(dir.file(c.writes))) << c.args;

        const Outcome withDisplay = runTool(dir.path(), c.args, false);
        EXPECT_EQ(withDisplay.exitCode, headless.exitCode) << c.args;
        EXPECT_EQ(withDisplay.out, headless.out) << c.args;
        EXPECT_EQ(withDisplay.err, headless.err) << c.args;
    }
    const std::string record = readFile(dir.file("content.dat"));
    const std::string player = readFile(dir.file("player"));
    ASSERT_GT(player.size(), record.size() + 8);
    EXPECT_TRUE(player.compare(player.size() - 8 - record.size(), record.size(), record) == 0)
        << "the exported player carries the project record convert writes";
    EXPECT_EQ(player.substr(player.size() - 4), "DEMO");
    const auto permissions = std::filesystem::status(dir.file("player")).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

// convert, export and info take every kind of project file: JSON, the binary record and an
// exported player; each gives the same report and the same record.
TEST(ToolEndToEnd, EveryCommandTakesJsonBinaryAndExportedPlayers) {
    ScratchDir dir;
    writeProject(dir);
    ASSERT_EQ(runTool(dir.path(), "convert project.json content.dat", true).exitCode, 0);
    ASSERT_EQ(runTool(dir.path(), "export project.json player", true).exitCode, 0);
    const std::string record = readFile(dir.file("content.dat"));
    struct Case {
        const char* kind;
        const char* project;
    };
    const Case cases[] = {{"JSON", "project.json"}, {"binary", "content.dat"}, {"exported player", "player"}};
    for (const Case& c : cases) {
        const std::string name = c.project;
        const Outcome info = runTool(dir.path(), "info " + name, true);
        EXPECT_EQ(info.exitCode, 0) << c.kind << ": " << info.err;
        EXPECT_EQ(info.out, reportOf("problems: 0\n")) << c.kind;

        const Outcome toBinary = runTool(dir.path(), "convert " + name + " " + name + ".dat", true);
        EXPECT_EQ(toBinary.exitCode, 0) << c.kind << ": " << toBinary.err;
        EXPECT_TRUE(readFile(dir.file(name + ".dat")) == record) << c.kind << " converts to another record";
        const Outcome toJson = runTool(dir.path(), "convert " + name + " " + name + ".json", true);
        EXPECT_EQ(toJson.exitCode, 0) << c.kind << ": " << toJson.err;
        EXPECT_EQ(runTool(dir.path(), "info " + name + ".json", true).out, reportOf("problems: 0\n")) << c.kind;

        const Outcome exported = runTool(dir.path(), "export " + name + " " + name + ".exe", true);
        EXPECT_EQ(exported.exitCode, 0) << c.kind << ": " << exported.err;
        const std::string player = readFile(dir.file(name + ".exe"));
        ASSERT_GT(player.size(), record.size() + 8) << c.kind;
        EXPECT_TRUE(player.compare(player.size() - 8 - record.size(), record.size(), record) == 0)
            << c.kind << " exports another record";
    }
}

// Loading progress is silent unless asked for, and then it goes to standard error, never into
// the report a script reads.
TEST(ToolEndToEnd, LoadingProgressIsShownOnStandardErrorOnlyWithVerbose) {
    ScratchDir dir;
    writeProject(dir);
    for (const char* args : {"--verbose info project.json", "info project.json --verbose"}) {
        const Outcome verbose = runTool(dir.path(), args, true);
        EXPECT_EQ(verbose.exitCode, 0) << args << ": " << verbose.err;
        EXPECT_EQ(verbose.out, reportOf("problems: 0\n")) << args;
        EXPECT_EQ(verbose.err, "Loading file resources/default.vert\nLoading file resources/fill.frag\n") << args;
    }
    const Outcome quiet = runTool(dir.path(), "convert project.json out.json", true);
    EXPECT_EQ(quiet.err, "");
}

// A reference matching nothing is one problem line in the report and one notice on standard
// error; the two never share a line.
TEST(ToolEndToEnd, ProblemsAreInTheReportAndNoticesStayOnStandardError) {
    ScratchDir dir;
    writeProject(dir, R"("nowhere.png")");
    const Outcome info = runTool(dir.path(), "info project.json", true);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, reportOf("problems: 1\nproblem: effect \"fill\": texture 0 matches nothing\n"));
    EXPECT_EQ(info.err, "Effect \"fill\": texture \"nowhere.png\" not found\n");
}

// The showcase uses every kind of object (model, font, sound sample, groups); its report is
// exactly these lines, with no display.
TEST(ToolEndToEnd, ShowcaseReportIsExactlyItsLinesWithoutADisplay) {
    const Outcome info = runTool(std::string(VELLORAN_SOURCE_DIR) + "/examples/showcase", "info content.dat.json", true);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out,
              "events: 10\neffects: 4\nshaders: 4\ntextures: 0\naudio_samples: 1\nevent_groups: 1\nfonts: 1\n"
              "font_textures: 1\ndatas: 0\nmodels: 1\nscenes: 1\nend_beat: 64.000000\nbpm: 130.000000\n"
              "beat_offset: 0.500000\nproblems: 0\n");
    EXPECT_EQ(info.err, "");
}

// Writing the result can fail (a full disk behind a redirection); the script must see it.
TEST(ToolEndToEnd, AResultThatCannotBeWrittenFails) {
    ScratchDir dir;
    writeProject(dir);
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const Outcome info = runTool(dir.path(), "info project.json >/dev/full", true);
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_EQ(info.err, "velloran-tool: cannot write to standard output\n");
}

// A ShaderToy file becomes a project folder that the tool itself reads back; a document that is
// refused leaves no folder behind.
TEST(ToolEndToEnd, ImportShaderToyWritesAProjectOrNothing) {
    ScratchDir dir;
    const std::string fixtures = std::string(VELLORAN_TEST_DATA) + "/shadertoy/";
    const Outcome made = runTool(dir.path(), "import-shadertoy " + fixtures + "counter_api.json --out made --end 12", true);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(lineCount(made.out), 1u);
    EXPECT_NE(made.err.find("rocks.jpg"), std::string::npos) << made.err;  // the stand-in is named
    const Outcome info = runTool(dir.path() / "made", "info content.dat.json", true);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("effects: 2\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("end_beat: 12.000000\nbpm: 60.000000\nbeat_offset: 0.000000\nproblems: 0\n"), std::string::npos)
        << info.out;

    writeFile(dir.file("broken.json"), R"({"Shader": {"renderpass": [{"type": "buffer", "code": ""}]}})");
    writeFile(dir.file("project.json"), R"({"events": []})");
    std::filesystem::copy_file(std::string(VELLORAN_SOURCE_DIR) + "/examples/shadertoy/trails.json", dir.file("sound.json"));
    struct Case {
        const char* args;
        int exitCode;
    };
    const Case cases[] = {
        {"import-shadertoy broken.json --out refused", 1},
        {"import-shadertoy project.json --out refused", 1},
        {"import-shadertoy missing.json --out refused", 1},
        {"import-shadertoy broken.json", 2},
        {"import-shadertoy sound.json --out refused --end 100000", 1},
        {"import-shadertoy sound.json --out refused --end 1e9", 1},
    };
    for (const Case& c : cases) {
        const Outcome refused = runTool(dir.path(), c.args, true);
        EXPECT_EQ(refused.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(lineCount(refused.err), 1u) << c.args << ": " << refused.err;
        EXPECT_TRUE(refused.out.empty()) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "refused")) << c.args;
        if (std::string_view(c.args).find("--end") != std::string_view::npos)
            EXPECT_NE(refused.err.find("a Sound pass plays at most 1200 seconds"), std::string::npos) << refused.err;
    }
    // A folder with something in it is never written into.
    const Outcome taken = runTool(dir.path(), "import-shadertoy " + fixtures + "counter_api.json --out made", true);
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_NE(taken.err.find("not an empty folder"), std::string::npos) << taken.err;

    // Files larger than the limit cannot be written, as on a full disk: the import fails with the
    // system's reason, leaves neither a half-written folder nor its temporary one, and the same
    // command then succeeds.
    std::filesystem::create_directory(dir.path() / "full");
    for (const char* limit : {"1", "4"}) {
        int exitCode = 0;
        runCommand("cd '" + dir.path().string() + "' && (trap '' XFSZ; ulimit -f " + limit + "; exec " +
                       binaryPath("velloran-tool") + " import-shadertoy " + fixtures +
                       "counter_api.json --out full --end 12) 2>err.txt",
                   &exitCode);
        const std::string err = readFile(dir.file("err.txt"));
        EXPECT_EQ(exitCode, 1) << limit << ": " << err;
        EXPECT_NE(err.find("File too large"), std::string::npos) << limit << ": " << err;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with(".full")) left.push_back(entry.path().string());
        EXPECT_TRUE(left.empty()) << left.front();
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "full") && std::filesystem::is_empty(dir.path() / "full"))
            << limit;
    }
    const Outcome retried = runTool(dir.path(), "import-shadertoy " + fixtures + "counter_api.json --out full --end 12", true);
    EXPECT_EQ(retried.exitCode, 0) << retried.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "full" / "content.dat.json"));
}

// The example in examples/shadertoy imports whole (its Sound pass becomes the soundtrack, no
// stand-ins) and its passes draw.
TEST(ToolEndToEnd, TheShaderToyExampleImportsAndRenders) {
    ScratchDir dir;
    const std::string example = std::string(VELLORAN_SOURCE_DIR) + "/examples/shadertoy/trails.json";
    const Outcome made = runTool(dir.path(), "import-shadertoy '" + example + "' --out made --end 2", false);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err.find("stand-in"), std::string::npos) << made.err;
    const Outcome info = runTool(dir.path() / "made", "info content.dat.json", true);
    EXPECT_NE(info.out.find("effects: 3\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("datas: 1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("problems: 0\n"), std::string::npos) << info.out;
    const Outcome render = runTool(dir.path() / "made", "render --out frames --size 64x36 --fps 8 --to 1", false);
    ASSERT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(render.err.find("error"), std::string::npos) << render.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "made" / "frames" / "frames" / "00007.png"));
}
