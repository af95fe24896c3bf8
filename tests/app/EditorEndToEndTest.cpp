#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/app/RunningVelloran.h"
#include "tests/support/ColourProject.h"

using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

// Where the menu items are, in window pixels. ImGui's default font draws 13 px lines and 7 px
// characters; the main menu bar is 19 px high (13 + 2 * 3 frame padding). "File" follows the
// 32x16 icon and the disabled 16-character title and starts at x = 180. The File menu's items
// start 8 px below the bar and are 17 px apart (13 + 4 item spacing); each separator adds 4.
constexpr int FileMenuX = 194;
constexpr int MenuBarTextY = 9;
constexpr int ExportVideoframesX = 230;
constexpr int ExportVideoframesY = 19 + 8 + 13 / 2 + 7 * 17 + 2 * 4;  // 7 items and 2 separators above it
constexpr int ImportMusicY = 19 + 8 + 13 / 2 + 5 * 17 + 4;            // 5 items and 1 separator above it
// The unsaved-changes question sizes itself around its text and buttons and sits at the centre
// of the 1280x720 window: its title bar, and its "Save" button.
constexpr int QuestionTitleX = 560, QuestionTitleY = 334;
constexpr int QuestionSaveX = 536, QuestionSaveY = 378;

// A project filling the screen with bright yellow from beat 0 to 64; 120 bpm, so a beat is half
// a second and beat 2 is frame 60 of an export.
std::string yellowProject(float endBeat) { return colourProject("1.0, 1.0, 0.0, 1.0", endBeat); }

bool isYellow(Rgba c) { return colourNear(c, {255, 255, 0, 255}, 8); }
// Two empty event groups, and an effect that fills the screen yellow up to beat 6 and blue after
// it; 60 bpm, so the blue comes 6 seconds after start-up.
std::string groupsAndBeatProject() {
    return R"({
  "shaders" : [{"vertex_shader_filename" : "resources/default.vert", "fragment_shader_filename" : "resources/beat.frag",
      "vertex_shader_source" : "#version 150\nin vec3 vp;\nvoid main() { gl_Position = vec4(vp, 1.0); }\n",
      "fragment_shader_source" : "#version 150\nuniform float beat;\nout vec4 fragColor;\nvoid main() {\n    fragColor = beat < 6.0 ? vec4(1.0, 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);\n}\n",
      "uniform_defs" : []}],
  "effects" : [{"name" : "fill", "program" : "resources/beat.frag", "textures" : [], "effects" : [], "font_textures" : [],
      "feedback" : false, "screen_texture" : false}],
  "events" : [{"type" : 1, "name" : "fill", "effect" : "fill", "start_beat" : 0.0, "end_beat" : 600.0, "visible" : "true"}],
  "event_groups" : [{"name" : "first_group", "events" : []}, {"name" : "second_group", "events" : []}],
  "music" : "", "bpm" : 60.0, "beat_offset" : 0.0, "end_beat" : 600.0
})";
}

// A remembered window layout, so the editor opens its windows where the test clicks; `tool`
// takes the place right of the Viewport and the Effect Manager (the other big tool windows
// there stay collapsed).
std::string layout(const std::string& tool) {
    auto window = [](const std::string& title, const char* pos, const char* size, bool collapsed) {
        return "[Window][" + title + "]\nPos=" + pos + "\nSize=" + size + "\nCollapsed=" + (collapsed ? "1" : "0") +
               "\n\n";
    };
    std::string ini =
        window(MainWindowTitle, "0,560", "1280,160", false) + window("Viewport", "0,20", "400,260", false) +
        window("Effect Manager", "0,290", "400,240", false) + window("Scene Manager", "420,535", "300,200", true);
    for (const char* big : {"Shader Editor", "Event Group Manager"})
        ini += big == tool ? window(big, "410,20", "860,510", false) : window(big, "740,535", "300,200", true);
    return ini;
}
// Points in that layout: the middle of the Viewport's picture; in the tool's place, the
// Event Group Manager's "Delete" and its second group, and the Shader Editor's code.
constexpr int ViewportX = 200, ViewportY = 150;
constexpr int GroupDeleteX = 440, GroupDeleteY = 56;
constexpr int SecondGroupX = 450, SecondGroupY = 102;
constexpr int CodeX = 800, CodeY = 480;

bool isBlue(Rgba c) { return colourNear(c, {0, 0, 255, 255}, 8); }

// Polling waits are long: they cost nothing when things go well, and a loaded machine (the
// software renderer shares two cores with the rest of the suite) may need them.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
    return velloran::test::waitFor(condition, std::max<std::chrono::milliseconds>(timeout, 30s));
}

// `velloran` in a scratch folder holding `project` as content.dat.json, with its window found.
struct RunningEditor : RunningVelloran {
    void start(const std::string& project, const std::string& uiLayout = {}) {
        writeFile(dir.file("content.dat.json"), project);
        if (!uiLayout.empty()) writeFile(dir.file("imgui.ini"), uiLayout);
        ASSERT_NO_FATAL_FAILURE(launch(20s));
        ASSERT_TRUE(waitUntil([&] { return isYellow(x.pixel(window, 640, 400)); }, 10s)) << "the demo never drew";
    }

    void ctrlShiftKey(const std::string& key) {
        int rc = 0;
        runCommand("xdotool windowfocus --sync " + std::to_string(window) +
                       " keydown ctrl keydown shift sleep 0.2 keydown " + key + " sleep 0.2 keyup " + key +
                       " sleep 0.2 keyup shift keyup ctrl",
                   &rc);
        ASSERT_EQ(rc, 0) << "xdotool failed";
    }

    // Press at (x, y), move by (dx, dy) in ten steps, release. The steps are relative moves:
    // while the button is held the program grabs the pointer, and absolute moves into the
    // window are then not seen.
    void drag(int x, int y, int dx, int dy) {
        std::string command = "xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                              std::to_string(y) + " sleep 0.3 mousedown 1 sleep 0.3";
        for (int step = 0; step < 10; ++step)
            command +=
                " mousemove_relative -- " + std::to_string(dx / 10) + " " + std::to_string(dy / 10) + " sleep 0.15";
        int rc = 0;
        runCommand(command + " sleep 0.3 mouseup 1", &rc);
        ASSERT_EQ(rc, 0) << "xdotool failed";
    }

    // Ctrl+S, then the saved project's text (the file is removed first, so the one read is new).
    std::string saved() {
        std::filesystem::remove(dir.file("content.dat.json"));
        ctrlKey("s");
        auto complete = [&] {
            if (!std::filesystem::exists(dir.file("content.dat.json"))) return false;
            const std::string text = readFile(dir.file("content.dat.json"));
            const std::size_t last = text.find_last_not_of(" \r\n");
            return last != std::string::npos && text[last] == '}';
        };
        EXPECT_TRUE(waitUntil(complete, 10s)) << "content.dat.json was not written; output:\n" << output();
        return readFile(dir.file("content.dat.json"));
    }

    void showEditor() {
        ctrlKey("t");
        ASSERT_TRUE(waitUntil([&] { return menuBarShown(); }, 5s)) << "no menu bar after Ctrl+T";
    }

    void quitWithCtrlQ() {
        ctrlKey("q");
        EXPECT_EQ(program->wait(10s), 0) << output();
        EXPECT_FALSE(std::filesystem::exists(dir.file("crash.txt")));
    }

    // A change the editor has no undo for, made through the File menu: the soundtrack imported
    // from resources/music.mp3.
    void importMusic() {
        std::filesystem::create_directories(dir.file("resources"));
        std::filesystem::copy_file(std::filesystem::path(VELLORAN_SOURCE_DIR) / "examples/showcase/resources/music.mp3",
                                   dir.file("resources/music.mp3"));
        click(FileMenuX, MenuBarTextY);
        std::this_thread::sleep_for(300ms);
        click(ExportVideoframesX, ImportMusicY);
        std::this_thread::sleep_for(500ms);
    }

    // The question's title bar: ImGui's active title blue, not the dimmed editor behind it.
    bool questionShown() {
        const Rgba c = x.pixel(window, QuestionTitleX, QuestionTitleY);
        return c.b > c.r + 40 && c.b > 90;
    }

    // The tool's output without the "Loading file ..." lines a project with resource files prints.
    std::string tool(const std::string& args) {
        int rc = 0;
        std::string out =
            runCommand("cd " + dir.path().string() + " && " + binaryPath("velloran-tool") + " " + args + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << args << ": " << out;
        std::string report;
        for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
            end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            if (out.compare(at, 13, "Loading file ") != 0) report += out.substr(at, end - at) + "\n";
        }
        return report;
    }
};

}  // namespace

TEST_F(RunningEditor, CtrlTShowsTheMenuBarOverTheDemoAndEscapeNoLongerQuits) {
    start(yellowProject(600.0f));
    for (int row : {0, MenuBarRows - 1}) EXPECT_TRUE(isYellow(x.pixel(window, 1275, row))) << "row " << row;
    showEditor();

    int rc = 0;
    runCommand("xdotool windowfocus --sync " + std::to_string(window) + " key Escape", &rc);
    ASSERT_EQ(rc, 0);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(program->running()) << "Escape quit after the editor was shown";
    quitWithCtrlQ();
}

TEST_F(RunningEditor, CtrlSSavesAProjectThatLoadsBackWithTheSameObjects) {
    const std::string original = yellowProject(600.0f);
    start(original);
    writeFile(dir.file("original.json"), original);
    showEditor();
    ctrlKey("s");
    ASSERT_TRUE(waitUntil([&] { return readFile(dir.file("content.dat.json")) != original; }, 10s))
        << "content.dat.json was not written; output:\n"
        << output();
    quitWithCtrlQ();

    EXPECT_TRUE(std::filesystem::exists(dir.file("resources/fill.frag")));
    const std::string saved = tool("info content.dat.json");
    EXPECT_EQ(saved, tool("info original.json"));
    EXPECT_NE(saved.find("effects: 1\n"), std::string::npos) << saved;
    tool("convert content.dat.json saved-complete.json");
    tool("convert original.json original-complete.json");
    EXPECT_TRUE(readFile(dir.file("saved-complete.json")) == readFile(dir.file("original-complete.json")))
        << "the saved project differs from the one loaded";
}

TEST_F(RunningEditor, ExportVideoframesWritesOneFramePerSixtiethOfASecondUpToTheEnd) {
    // Long enough that the demo does not end before the editor is open; the short project then
    // comes in through Load JSON.
    start(yellowProject(600.0f));
    showEditor();
    writeFile(dir.file("content.dat.json"), yellowProject(2.0f));
    ctrlKey("l");
    std::this_thread::sleep_for(1s);

    click(FileMenuX, MenuBarTextY);
    std::this_thread::sleep_for(300ms);
    click(ExportVideoframesX, ExportVideoframesY);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(dir.file("render/00000.png")); }, 5s))
        << "the export did not start; output:\n"
        << output();
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(dir.file("render/00060.png")); }, 20s)) << output();
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(dir.file("render/00061.png"))) << "frames past the end beat";
    EXPECT_EQ(readFile(dir.file("render/00030.png")).substr(1, 3), "PNG");
    quitWithCtrlQ();
}

TEST_F(RunningEditor, QuittingOverUnsavedChangesAsksCancelKeepsRunningAndSaveSavesThenQuits) {
    const std::string original = yellowProject(600.0f);
    start(original);
    showEditor();
    importMusic();
    ctrlKey("q");
    ASSERT_TRUE(waitUntil([&] { return questionShown(); }, 5s)) << "no question after Ctrl+Q; output:\n" << output();
    EXPECT_TRUE(program->running());

    int rc = 0;
    // Cancel; the key is held a moment, as a press and release within one frame is never seen.
    runCommand("xdotool windowfocus --sync " + std::to_string(window) + " keydown Escape sleep 0.2 keyup Escape", &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(waitUntil([&] { return !questionShown(); }, 5s)) << "the question stayed after Cancel";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program->running()) << "Cancel quit";
    EXPECT_EQ(readFile(dir.file("content.dat.json")), original) << "Cancel saved";

    ctrlKey("q");
    ASSERT_TRUE(waitUntil([&] { return questionShown(); }, 5s));
    click(QuestionSaveX, QuestionSaveY);
    EXPECT_EQ(program->wait(10s), 0) << output();
    EXPECT_NE(readFile(dir.file("content.dat.json")), original) << "Save did not write the project";
    EXPECT_TRUE(std::filesystem::exists(dir.file("resources/fill.frag")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("crash.txt")));
}

TEST_F(RunningEditor, AfterCtrlSQuitAsksNothing) {
    const std::string original = yellowProject(600.0f);
    start(original);
    showEditor();
    importMusic();
    ctrlKey("s");
    ASSERT_TRUE(waitUntil([&] { return readFile(dir.file("content.dat.json")) != original; }, 10s)) << output();
    quitWithCtrlQ();
}

TEST_F(RunningEditor, ShortcutsNeverPressTheButtonTheUiFocused) {
    start(groupsAndBeatProject(), layout("Event Group Manager"));
    showEditor();
    ctrlShiftKey("g");
    std::this_thread::sleep_for(500ms);
    click(SecondGroupX, SecondGroupY);
    std::this_thread::sleep_for(300ms);
    click(GroupDeleteX, GroupDeleteY);
    std::this_thread::sleep_for(300ms);
    const std::string afterDelete = saved();
    ASSERT_EQ(afterDelete.find("second_group"), std::string::npos) << "Delete missed the second group";
    ASSERT_NE(afterDelete.find("first_group"), std::string::npos);

    // The group left is selected; Ctrl+Home and Ctrl+Space must not reach its Delete button.
    ctrlKey("Home");
    ctrlKey("space");
    ctrlKey("space");
    std::this_thread::sleep_for(300ms);
    const std::string afterShortcuts = saved();
    EXPECT_NE(afterShortcuts.find("first_group"), std::string::npos) << "a shortcut pressed Delete";
    quitWithCtrlQ();
}

TEST_F(RunningEditor, KeysTheCodeEditorUsesLeaveThePlayheadAlone) {
    start(groupsAndBeatProject(), layout("Shader Editor"));
    showEditor();
    ASSERT_TRUE(waitUntil([&] { return isBlue(x.pixel(window, ViewportX, ViewportY)); }, 20s))
        << "the Viewport never reached beat 6";
    click(CodeX, CodeY);
    std::this_thread::sleep_for(300ms);
    ctrlKey("space");  // pauses, the code editor keeping the keyboard
    std::this_thread::sleep_for(300ms);
    ctrlKey("Home");  // the start of the text, not the cue at beat 0
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(isBlue(x.pixel(window, ViewportX, ViewportY))) << "Ctrl+Home in the code editor went to the cue";
    ctrlKey("Left");
    ctrlKey("Left");
    ctrlKey("Left");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(isBlue(x.pixel(window, ViewportX, ViewportY))) << "Ctrl+Left in the code editor scrubbed";

    // Outside the text the same key goes to the cue; playback is still paused there.
    click(300, 500);  // the Effect Manager's empty inspector
    std::this_thread::sleep_for(300ms);
    ctrlKey("Home");
    EXPECT_TRUE(waitUntil([&] { return isYellow(x.pixel(window, ViewportX, ViewportY)); }, 5s))
        << "Ctrl+Home outside the code editor did not go to the cue";
    quitWithCtrlQ();
}

TEST_F(RunningEditor, QuitRemembersAWindowMovedJustBefore) {
    start(yellowProject(600.0f), layout("Shader Editor"));
    showEditor();
    std::this_thread::sleep_for(1s);
    drag(100, 29, 200, 150);  // the Viewport's title bar, 200 right and 150 down
    std::this_thread::sleep_for(300ms);
    quitWithCtrlQ();
    const std::string ini = readFile(dir.file("imgui.ini"));
    const std::size_t viewport = ini.find("[Window][Viewport]");
    ASSERT_NE(viewport, std::string::npos) << ini;
    EXPECT_EQ(ini.substr(ini.find("Pos=", viewport), 11), "Pos=200,170") << ini;
}

// A complete project wins over resources/ when it loads; a file there that another program
// changed since is held back by Ctrl+S, not written over. The same after the tool has turned a
// project with its resources in files into a complete one in place.
TEST_F(RunningEditor, CtrlSAfterACompleteProjectNeverWritesOverAFileChangedOutside) {
    const std::string project = yellowProject(600.0f);
    std::filesystem::create_directories(dir.file("resources"));
    const std::string edited =
        "#version 150\nout vec4 fragColor;\n// changed outside\nvoid main() { fragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n";
    writeFile(dir.file("resources/fill.frag"), edited);
    start(project);
    showEditor();
    const std::string saved = this->saved();
    EXPECT_EQ(saved.find("fragment_shader_source"), std::string::npos) << "Ctrl+S saves the project with its files";
    EXPECT_EQ(readFile(dir.file("resources/fill.frag")), edited) << "Ctrl+S wrote over the file changed outside";
    EXPECT_NE(output().find("resources/fill.frag"), std::string::npos) << "nothing said the file was held back";
    program->kill();
    program->wait(10s);

    // The project now names its files; the tool makes it complete in place, and says so.
    const std::string converted = tool("convert content.dat.json content.dat.json");
    EXPECT_NE(converted.find("resources/"), std::string::npos) << converted;
    ASSERT_NE(readFile(dir.file("content.dat.json")).find("changed outside"), std::string::npos);
    const std::string later =
        "#version 150\nout vec4 fragColor;\n// changed again\nvoid main() { fragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n";
    writeFile(dir.file("resources/fill.frag"), later);
    ASSERT_NO_FATAL_FAILURE(launch(20s));
    ASSERT_TRUE(waitUntil([&] { return isYellow(x.pixel(window, 640, 400)); }, 10s)) << "the demo never drew";
    showEditor();
    EXPECT_EQ(this->saved().find("fragment_shader_source"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("resources/fill.frag")), later) << "Ctrl+S wrote over the file changed outside";
    program->kill();
    program->wait(10s);
}

// File > "Import ShaderToy JSON…" of a document with a Sound pass into a project with music asks
// first. Enter keeps the soundtrack and Ctrl+S leaves the music file as it was; "Replace the
// soundtrack" takes the pass as the soundtrack, saved as a WAV under its own name, and the music
// file still stays.
TEST_F(RunningEditor, ASoundImportIntoAProjectWithMusicAsksAndNeverDestroysTheMusicFile) {
    std::filesystem::create_directories(dir.file("resources"));
    std::filesystem::copy_file(std::filesystem::path(VELLORAN_SOURCE_DIR) / "examples/showcase/resources/music.mp3",
                               dir.file("resources/music.mp3"));
    const std::string music = readFile(dir.file("resources/music.mp3"));
    writeFile(dir.file("resources/tone.json"), R"({"Shader": {"info": {"name": "Tone"}, "renderpass": [
        {"type": "image", "code": "void mainImage(out vec4 o, in vec2 p) { o = vec4(1.0); }"},
        {"type": "sound", "code": "vec2 mainSound(int s, float t) { return vec2(0.25 * sin(6.2831 * 440.0 * t)); }"}]}})");
    // The project names its soundtrack file: "music" is left out.
    std::string project = yellowProject(40.0f);
    project.erase(project.find("\"music\" : \"\", "), std::strlen("\"music\" : \"\", "));
    start(project);
    showEditor();
    // The File menu's last item, below 10 items and 3 separators; the picker and the question
    // sit at the window's centre.
    auto importTone = [&] {
        click(FileMenuX, MenuBarTextY);
        std::this_thread::sleep_for(300ms);
        click(ExportVideoframesX, 19 + 8 + 13 / 2 + 10 * 17 + 3 * 4);
        std::this_thread::sleep_for(500ms);
        click(537, 347);  // "tone.json" in the picker's list
        click(566, 390);  // "OK"
        ASSERT_TRUE(waitUntil([&] { return questionShown(); }, 10s)) << "no question; output:\n" << output();
    };
    ASSERT_NO_FATAL_FAILURE(importTone());
    int rc = 0;
    runCommand("xdotool windowfocus --sync " + std::to_string(window) + " keydown Return sleep 0.2 keyup Return", &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(waitUntil([&] { return !questionShown(); }, 10s));
    std::string saved = this->saved();
    EXPECT_NE(saved.find("resources/tone.wav"), std::string::npos) << "the Sound pass is not kept as a sample";
    EXPECT_TRUE(readFile(dir.file("resources/music.mp3")) == music) << "the default answer replaced the music";
    EXPECT_FALSE(std::filesystem::exists(dir.file("resources/music.wav")));

    ASSERT_NO_FATAL_FAILURE(importTone());
    click(602, 387);  // "Replace the soundtrack"
    ASSERT_TRUE(waitUntil([&] { return !questionShown(); }, 10s));
    saved = this->saved();
    EXPECT_TRUE(readFile(dir.file("resources/music.mp3")) == music)
        << "the replaced soundtrack's file was written over";
    const std::string wav = readFile(dir.file("resources/music.wav"));
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4) + wav.substr(8, 4), "RIFFWAVE");
    EXPECT_NE(saved.find("resources/music.wav"), std::string::npos) << saved.substr(0, 400);
    program->kill();
    program->wait(10s);
}
