// The Windows programs (tools/build-windows.sh) under Wine, driven from Linux: the player and
// the editor in their window, an exported Windows player, the tool's render against this build's,
// fatal errors without a console, non-ASCII names, and the DLLs each shipped file needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/RunningVelloran.h"
#include "tests/support/ColourProject.h"
#include "tests/support/MissingFileProjects.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Window.h"

using namespace velloran::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string windowsProgram(const std::string& name) { return std::string(VELLORAN_WINDOWS_BUILD) + "/" + name; }

// The DLLs that every Windows since 7 has: a shipped program may import nothing else.
const std::set<std::string> WindowsDlls = {"advapi32.dll", "gdi32.dll",    "imm32.dll",   "iphlpapi.dll",
                                           "kernel32.dll", "msvcrt.dll",   "ole32.dll",   "oleaut32.dll",
                                           "opengl32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll",
                                           "user32.dll",   "version.dll",  "winmm.dll",   "ws2_32.dll"};

std::vector<std::string> importedDlls(const std::string& program) {
    int rc = 0;
    const std::string dump = runCommand("x86_64-w64-mingw32-objdump -p '" + program + "'", &rc);
    EXPECT_EQ(rc, 0) << "objdump could not read " << program;
    std::vector<std::string> dlls;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 10);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        dlls.push_back(name);
    }
    return dlls;
}

void expectOnlyWindowsDlls(const std::string& program) {
    const std::vector<std::string> dlls = importedDlls(program);
    EXPECT_FALSE(dlls.empty()) << program;
    for (const std::string& dll : dlls)
        EXPECT_TRUE(WindowsDlls.count(dll)) << program << " needs " << dll << ", which Windows does not have";
}

// A project filling the screen orange from beat 0 to `endBeat` at 120 bpm.
std::string orangeProject(float endBeat) { return colourProject("1.0, 0.5, 0.0, 1.0", endBeat); }

// Distinct colours on a 12 x 8 grid over the window: a drawn showcase frame has many, an empty
// or cleared window one.
std::size_t coloursShown(X11Session& x, Window window) {
    const X11Session::Geometry g = x.geometry(window);
    std::set<uint32_t> colours;
    for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 8; ++j) {
            const Rgba c = x.pixel(window, g.width * i / 13, g.height * j / 9);
            colours.insert(uint32_t(c.r / 16) << 8 | uint32_t(c.g / 16) << 4 | uint32_t(c.b / 16));
        }
    return colours.size();
}

// The Windows programs run with the run's Wine prefix (WINEPREFIX, from the test's environment).
struct WindowsPrograms : RunningVelloran {
    std::string wine = VELLORAN_WINE;

    std::unique_ptr<ChildProcess> start(const std::string& exe, const std::vector<std::string>& args,
                                        const fs::path& folder, const std::string& output) {
        std::vector<std::string> all = {exe};
        all.insert(all.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(wine, all, folder, output);
    }

    // Starts a player in `dir` and returns the milliseconds until its window shows a drawn frame.
    long startPlayerAndWaitForAFrame(const std::string& exe, bool underWine) {
        const auto begin = std::chrono::steady_clock::now();
        program = underWine ? start(exe, {}, dir.path(), dir.file("output.txt"))
                            : std::make_unique<ChildProcess>(exe, std::vector<std::string>{}, dir.path(),
                                                             dir.file("output.txt"));
        auto found = x.waitForWindow(MainWindowTitle, 60s);
        if (!found) {
            ADD_FAILURE() << "no window titled " << MainWindowTitle << "; output:\n" << output();
            return -1;
        }
        window = *found;
        if (!waitFor([&] { return coloursShown(x, window) >= 8; }, 60s)) {
            ADD_FAILURE() << "the window shows no drawn frame; output:\n" << output();
            return -1;
        }
        return long(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
    }

    void stopPlayer() {
        if (!program) return;
        program->kill();
        program.reset();
        window = 0;
    }
};

}  // namespace

// Everything a release ships is one file each that needs only Windows' own DLLs: Wine has DLLs
// of its own (zlib1.dll among them) that would hide a missing one.
TEST_F(WindowsPrograms, ShippedProgramsImportOnlyWindowsOwnDlls) {
    for (const char* name : {"velloran.exe", "velloran-tool.exe"}) expectOnlyWindowsDlls(windowsProgram(name));
}

// The showcase plays in a borderless window as wide as the screen, Ctrl+T opens the editor over
// it, and Ctrl+Q ends it with exit code 0. Its time to the first drawn frame is set against this
// build's player on the same project.
TEST_F(WindowsPrograms, PlayerPlaysTheShowcaseAndCtrlTOpensTheEditor) {
    ASSERT_TRUE(x.ok()) << "no X display (run under xvfb-run)";
    copyShowcase(dir.path());
    const long linuxMs = startPlayerAndWaitForAFrame(binaryPath("velloran"), false);
    stopPlayer();

    const long wineMs = startPlayerAndWaitForAFrame(windowsProgram("velloran.exe"), true);
    ASSERT_GT(wineMs, 0);
    std::printf("first frame of the showcase: %ld ms under Wine, %ld ms on Linux (this build)\n", wineMs, linuxMs);
    RecordProperty("wine_first_frame_ms", std::to_string(wineMs));
    RecordProperty("linux_first_frame_ms", std::to_string(linuxMs));
    EXPECT_TRUE(x.isBorderless(window));
    EXPECT_EQ(x.geometry(window).width, x.screenWidth());
    EXPECT_TRUE(program->running()) << output();

    ctrlKey("t");
    EXPECT_TRUE(waitFor([&] { return menuBarShown(); }, 30s)) << "no menu bar after Ctrl+T; output:\n" << output();
    ctrlKey("q");
    EXPECT_EQ(program->wait(30s), 0) << output();
    EXPECT_FALSE(fs::exists(dir.file("crash.txt")));
}

// `velloran-tool export --windows` here writes one .exe that plays on Windows: it needs no DLL
// beside it, plays its project and ends by itself with exit code 0 at the end beat.
TEST_F(WindowsPrograms, AnExportedWindowsPlayerIsOneFileThatPlaysAndEnds) {
    ASSERT_TRUE(fs::exists(binaryPath("velloran.exe"))) << "tools/build-windows.sh puts velloran.exe beside velloran";
    writeFile(dir.file("project.json"), orangeProject(4));  // 2 seconds
    ChildProcess tool(binaryPath("velloran-tool"), {"export", "--windows", "project.json", "demo.exe"}, dir.path(),
                      dir.file("tool.txt"));
    ASSERT_EQ(tool.wait(60s), 0) << readFile(dir.file("tool.txt"));
    expectOnlyWindowsDlls(dir.file("demo.exe"));

    ScratchDir party;
    fs::copy_file(dir.file("demo.exe"), party.file("demo.exe"));
    auto player = start(party.file("demo.exe"), {}, party.path(), party.file("output.txt"));
    auto found = x.waitForWindow(MainWindowTitle, 60s);
    EXPECT_TRUE(found) << readFile(party.file("output.txt"));
    if (found)
        EXPECT_TRUE(waitFor(
            [&] {
                return colourNear(x.pixel(*found, 40, 40), Rgba{255, 128, 0, 255}, 8);
            },
            30s))
            << "the project's orange is not on screen";
    EXPECT_EQ(player->wait(60s), 0) << "the demo should end after beat 4; output:\n"
                                    << readFile(party.file("output.txt"));
    EXPECT_EQ(std::vector<std::string>({"demo.exe", "output.txt"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(party.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }()) << "a player writes nothing beside itself (imgui.ini, crash.txt) while it plays";
}

// Without the Windows player beside it, the tool says how to build it and writes nothing.
TEST_F(WindowsPrograms, ExportForWindowsWithoutTheWindowsPlayerSaysHowToBuildIt) {
    fs::create_directory(dir.file("bin"));
    fs::copy_file(binaryPath("velloran-tool"), dir.file("bin/velloran-tool"));
    writeFile(dir.file("project.json"), orangeProject(4));
    ChildProcess tool(dir.file("bin/velloran-tool"), {"export", "--windows", "project.json", "demo.exe"}, dir.path(),
                      dir.file("tool.txt"));
    EXPECT_EQ(tool.wait(60s), 1);
    EXPECT_NE(readFile(dir.file("tool.txt")).find("tools/build-windows.sh"), std::string::npos)
        << readFile(dir.file("tool.txt"));
    EXPECT_FALSE(fs::exists(dir.file("demo.exe")));
}

// The tool renders the same frames and sound under Wine as here, byte for byte (MP3 included:
// both decode with mpg123).
TEST_F(WindowsPrograms, ToolRenderGivesTheSameBytesAsThisBuild) {
    copyShowcase(dir.path());
    const std::vector<std::string> render = {"render", "content.dat.json", "--size", "320x180", "--fps",
                                             "10",     "--from",           "22",     "--to",    "26"};
    std::vector<std::string> linuxArgs = render, wineArgs = render;
    linuxArgs.insert(linuxArgs.end(), {"--out", "linux"});
    wineArgs.insert(wineArgs.end(), {"--out", "wine"});
    ChildProcess linuxTool(binaryPath("velloran-tool"), linuxArgs, dir.path(), dir.file("linux.txt"));
    auto wineTool = start(windowsProgram("velloran-tool.exe"), wineArgs, dir.path(), dir.file("wine.txt"));
    ASSERT_EQ(linuxTool.wait(240s), 0) << readFile(dir.file("linux.txt"));
    ASSERT_EQ(wineTool->wait(240s), 0) << readFile(dir.file("wine.txt"));

    std::vector<std::string> files = {"audio.wav"};
    for (const auto& entry : fs::directory_iterator(dir.path() / "linux" / "frames"))
        files.push_back("frames/" + entry.path().filename().string());
    ASSERT_GE(files.size(), 1u + 15u) << "4 beats at 130 bpm and 10 frames a second";
    for (const std::string& file : files) {
        const fs::path windowsFile = dir.path() / "wine" / file;
        ASSERT_TRUE(fs::exists(windowsFile)) << file << " missing from the Windows render";
        EXPECT_TRUE(readFile((dir.path() / "linux" / file).string()) == readFile(windowsFile.string()))
            << file << " differs";
    }
}

// A player without a console still says why it stopped: in crash.txt, exit code 1.
TEST_F(WindowsPrograms, AFatalErrorGoesToCrashTxt) {
    fs::create_directory(dir.file("resources"));
    writeFile(dir.file("resources/ok.vert"),
              "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
    writeFile(dir.file("content.dat.json"),
              singleObjectProject("shaders", R"({"vertex_shader_filename": "resources/ok.vert", )"
                                             R"("fragment_shader_filename": "resources/gone.frag"})"));
    auto player = start(windowsProgram("velloran.exe"), {}, dir.path(), dir.file("output.txt"));
    EXPECT_EQ(player->wait(60s), 1) << output();
    ASSERT_TRUE(fs::exists(dir.file("crash.txt"))) << output();
    const std::string crash = readFile(dir.file("crash.txt"));
    EXPECT_EQ(crash.rfind("Fatal error: ", 0), 0u) << crash;
    EXPECT_NE(crash.find("File not found: resources/gone.frag"), std::string::npos) << crash;
}

// A project folder and resource files named with non-ASCII letters load, and a non-ASCII name
// given on the command line is the file written.
TEST_F(WindowsPrograms, NonAsciiFolderAndFileNamesWork) {
    const fs::path folder = dir.path() / fs::path(u8"D\u00e9mo \u266a");
    fs::create_directories(folder / "resources");
    writeFile((folder / fs::path(u8"resources/\u00f6k.vert")).string(),
              "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n");
    writeFile((folder / fs::path(u8"resources/br\u00fbl\u00e9.frag")).string(),
              "#version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    writeFile((folder / "content.dat.json").string(),
              singleObjectProject("shaders",
                                  "{\"vertex_shader_filename\": \"resources/\xc3\xb6k.vert\", "
                                  "\"fragment_shader_filename\": \"resources/br\xc3\xbbl\xc3\xa9.frag\"}"));

    auto info = start(windowsProgram("velloran-tool.exe"), {"info", "content.dat.json"}, folder,
                      (folder / "info.txt").string());
    const int infoStatus = info->wait(60s);
    const std::string report = readFile((folder / "info.txt").string());
    EXPECT_EQ(infoStatus, 0) << report;
    EXPECT_EQ(report.find("File not found"), std::string::npos) << report;

    const std::string output = "sortie \xc3\xa9t\xc3\xa9.json";
    auto convert = start(windowsProgram("velloran-tool.exe"), {"convert", "content.dat.json", output}, folder,
                         (folder / "convert.txt").string());
    EXPECT_EQ(convert->wait(60s), 0) << readFile((folder / "convert.txt").string());
    const fs::path written = folder / fs::path(u8"sortie \u00e9t\u00e9.json");
    ASSERT_TRUE(fs::is_regular_file(written));
    EXPECT_NE(readFile(written.string()).find("void main() { c = vec4(1.0); }"), std::string::npos)
        << "the converted project holds the source read from the non-ASCII file";
}
