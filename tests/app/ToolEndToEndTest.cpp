#include <gtest/gtest.h>

#include <unistd.h>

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
    writeFile(dir.file("resources/default.vert"),
              "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
    writeFile(dir.file("resources/fill.frag"), "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    writeFile(dir.file("project.json"), R"({
  "shaders" : [{"vertex_shader_filename" : "resources/default.vert", "fragment_shader_filename" : "resources/fill.frag",
      "uniform_defs" : []}],
  "effects" : [{"name" : "fill", "program" : "resources/fill.frag", "textures" : [)" +
                                            textures + R"(], "effects" : [],
      "font_textures" : [], "feedback" : false, "screen_texture" : false}],
  "events" : [{"type" : 1, "name" : "fill", "effect" : "fill", "start_beat" : 0.0, "end_beat" : 8.0, "visible" : "true"}],
  "music" : "", "bpm" : 120.0, "beat_offset" : 0.0, "end_beat" : 8.0
})");
}

std::string reportOf(const std::string& problems) {
    return "events: 1\neffects: 1\nshaders: 1\ntextures: 0\naudio_samples: 0\nevent_groups: 0\nfonts: 0\n"
           "font_textures: 0\ndatas: 0\nmodels: 0\nscenes: 0\nend_beat: 8.000000\nbpm: 120.000000\n"
           "beat_offset: 0.000000\n" +
           problems;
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
    outcome.out =
        runCommand("cd '" + dir.string() + "' && " + (withoutDisplay ? "env -u DISPLAY -u WAYLAND_DISPLAY " : "") +
                       "timeout 60 " + binaryPath("velloran-tool") + " " + args + " 2>'" + errFile.string() + "'",
                   &outcome.exitCode);
    outcome.err = readFile(errFile.string());
    std::filesystem::remove(errFile);
    return outcome;
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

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
    const Outcome info =
        runTool(std::string(VELLORAN_SOURCE_DIR) + "/examples/showcase", "info content.dat.json", true);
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
    const Outcome made =
        runTool(dir.path(), "import-shadertoy " + fixtures + "counter_api.json --out made --end 12", true);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(lineCount(made.out), 1u);
    EXPECT_NE(made.err.find("rocks.jpg"), std::string::npos) << made.err;  // the stand-in is named
    const Outcome info = runTool(dir.path() / "made", "info content.dat.json", true);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("effects: 2\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("end_beat: 12.000000\nbpm: 60.000000\nbeat_offset: 0.000000\nproblems: 0\n"),
              std::string::npos)
        << info.out;

    writeFile(dir.file("broken.json"), R"({"Shader": {"renderpass": [{"type": "buffer", "code": ""}]}})");
    writeFile(dir.file("project.json"), R"({"events": []})");
    std::filesystem::copy_file(std::string(VELLORAN_SOURCE_DIR) + "/examples/shadertoy/trails.json",
                               dir.file("sound.json"));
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
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "full") &&
                    std::filesystem::is_empty(dir.path() / "full"))
            << limit;
    }
    const Outcome retried =
        runTool(dir.path(), "import-shadertoy " + fixtures + "counter_api.json --out full --end 12", true);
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

// Documents as other tools and golfers write them: passes whose code is a file beside the
// document, a macro mainImage with no final line feed, a Cubemap pass from a file, and a Sound
// pass whose mainSound is followed by 40,000 blanks (in the code, and in a comment).
TEST(ToolEndToEnd, ImportShaderToyReadsPassFilesAndHostileSources) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "in");
    writeFile(dir.file("in/image.glsl"), "#define mainImage(O,u) O = texture(iChannel0, vec3(1.0, 0.0, 0.0))");
    writeFile(dir.file("in/cube.glsl"),
              "void mainCubemap(out vec4 fragColor, in vec2 fragCoord, in vec3 rayOri, in vec3 rayDir)\n"
              "{\n    fragColor = vec4(rayDir * 0.5 + 0.5, 1.0);\n}");
    writeFile(dir.file("in/files.json"), R"({"Shader": {"info": {"name": "Files"}, "renderpass": [
        {"type": "cubemap", "outputs": [{"id": 41, "channel": 0}], "filename": "cube.glsl"},
        {"type": "image", "code": "", "filename": "image.glsl",
         "inputs": [{"ctype": "cubemap", "id": 41, "channel": 0, "src": "/media/previz/cubemap00.png"}]}]}})");
    const std::string blanks(40000, ' ');
    const std::string image =
        R"({"type": "image", "code": "void mainImage(out vec4 o, in vec2 p) { o = vec4(1.0); }"})";
    writeFile(dir.file("blanks.json"), R"({"Shader": {"renderpass": [)" + image +
                                           R"(, {"type": "sound", "code": "vec2 mainSound)" + blanks +
                                           R"((int s, float t) { return vec2(0.0); }"}]}})");
    writeFile(dir.file("comment.json"), R"({"Shader": {"renderpass": [)" + image +
                                            R"(, {"type": "sound", "code": "// mainSound)" + blanks +
                                            R"((\nvec2 mainSound(int s, float t) { return vec2(0.0); }"}]}})");
    writeFile(dir.file("in/neither.json"), R"({"Shader": {"renderpass": [{"type": "image", "code": ""}]}})");
    writeFile(dir.file("in/missing.json"),
              R"({"Shader": {"renderpass": [{"type": "image", "filename": "gone.glsl"}]}})");
    struct Case {
        const char* args;
        int exitCode;
        const char* made;  // the project folder written, or nullptr
    };
    const Case cases[] = {
        {"import-shadertoy in/files.json --out files --end 1", 0, "files"},
        {"import-shadertoy blanks.json --out blanks --end 1", 0, "blanks"},
        {"import-shadertoy comment.json --out comment --end 1", 0, "comment"},
        {"import-shadertoy in/neither.json --out neither", 1, nullptr},
        {"import-shadertoy in/missing.json --out missing", 1, nullptr},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runTool(dir.path(), c.args, false);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.args << ": " << outcome.err;
        if (!c.made) {
            EXPECT_EQ(lineCount(outcome.err), 1u) << c.args << ": " << outcome.err;
            EXPECT_NE(outcome.err.find("\"Image\""), std::string::npos) << c.args << ": " << outcome.err;
            continue;
        }
        const Outcome render = runTool(dir.path() / c.made, "render --out frames --size 16x16 --fps 2 --to 0.5", false);
        EXPECT_EQ(render.exitCode, 0) << c.args << ": " << render.err;
        EXPECT_EQ(render.err.find("rror"), std::string::npos) << c.args << ": " << render.err;
    }
}

// A soundtrack file holds what its name says: a Sound pass's WAV is resources/music.wav, and an
// import without sound writes no soundtrack file at all; both projects load back as imported.
TEST(ToolEndToEnd, ImportedSoundtracksAreNamedForWhatTheyHold) {
    ScratchDir dir;
    struct Case {
        std::string document;
        const char* written;  // the soundtrack file, or "" for none
    };
    const Case cases[] = {
        {std::string(VELLORAN_TEST_DATA) + "/shadertoy/counter_api.json", ""},
        {std::string(VELLORAN_SOURCE_DIR) + "/examples/shadertoy/trails.json", "resources/music.wav"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::filesystem::path out = dir.path() / ("made" + std::to_string(n++));
        const Outcome made =
            runTool(dir.path(), "import-shadertoy '" + c.document + "' --out " + out.string() + " --end 2", false);
        ASSERT_EQ(made.exitCode, 0) << c.document << ": " << made.err;
        EXPECT_FALSE(std::filesystem::exists(out / "resources/music.mp3")) << c.document;
        if (*c.written) {
            const std::string wav = readFile((out / c.written).string());
            ASSERT_GT(wav.size(), 44u) << c.document;
            EXPECT_EQ(wav.substr(0, 4) + wav.substr(8, 4), "RIFFWAVE") << c.document;
        }
        const Outcome info = runTool(out, "info content.dat.json", true);
        EXPECT_EQ(info.exitCode, 0) << c.document << ": " << info.err;
        EXPECT_NE(info.out.find("problems: 0\n"), std::string::npos) << info.out;
    }
}

// Every refusal names the file and says why, in the user's words, in one line.
TEST(ToolEndToEnd, RefusalsNameTheFileAndTheReason) {
    ScratchDir dir;
    writeProject(dir);
    writeFile(dir.file("notes.txt"), "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin\n");
    writeFile(dir.file("empty.dat"), "");
    std::filesystem::create_directories(dir.file("folder"));
    writeFile(dir.file("locked.json"), "{}");
    std::filesystem::permissions(dir.file("locked.json"), std::filesystem::perms::none);
    const bool root = ::geteuid() == 0;  // root reads any file
    struct Case {
        std::string args;
        std::string err;  // the whole of standard error
    };
    const Case cases[] = {
        {"info missing.dat", "velloran-tool: cannot read missing.dat: no such file\n"},
        {"info folder", "velloran-tool: cannot read folder: it is a folder, not a project file\n"},
        {"info /", "velloran-tool: cannot read /: it is a folder, not a project file\n"},
        {"info /dev/null",
         "velloran-tool: cannot read /dev/null: it is not a regular file (a device, a pipe or a socket)\n"},
        {"info notes.txt",
         "velloran-tool: cannot read notes.txt: not a Velloran project (neither a JSON project, a "
         "binary project nor an exported player)\n"},
        {"info empty.dat", "velloran-tool: cannot read empty.dat: the file is empty\n"},
        {"export project.json nowhere/player",
         "velloran-tool: Cannot create nowhere/player: the folder nowhere does not exist\n"},
        {"export project.json folder", "velloran-tool: Cannot create folder: a folder of that name is in the way\n"},
        {"convert project.json project.json/x.json",
         "velloran-tool: Cannot write project.json/x.json: the folder project.json is not a folder\n"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (!root)
        all.push_back({"info locked.json",
                       "velloran-tool: cannot read locked.json: Cannot open locked.json for reading: "
                       "Permission denied\n"});
    for (const Case& c : all) {
        const Outcome outcome = runTool(dir.path(), c.args, true);
        EXPECT_EQ(outcome.exitCode, 1) << c.args;
        EXPECT_EQ(outcome.err, c.err) << c.args;
        EXPECT_EQ(outcome.out, "") << c.args;
    }
}
