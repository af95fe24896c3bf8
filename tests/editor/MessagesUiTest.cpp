// The Messages window and the menu bar's mark, driven through the whole editor on the showcase:
// a refusal outlives its two-second status, the mark opens the list, a damaged project file is
// reported with its place, and the filter decides what "Copy" takes.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorRunState.h"
#include "editor/EditorState.h"
#include "editor/MessagesWindow.h"
#include "platform/Messages.h"
#include "platform/Installed.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/Effect.h"
#include "render/FrameTarget.h"
#include "session/CurrentProject.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransportFakes.h"
#include "tests/support/UiHarness.h"

namespace velloran {
namespace {

// Drives the whole editor one frame at a time over a scratch copy of a project, clicking texts and
// injecting shortcut keys, then compares the shared message log with what the windows show. Each
// test starts with an emptied log, so the expected counts cover only its own messages. Messages
// get there through setStatus or through an editor action that fails. The tests then run frames
// before looking, because the windows and the unseen count change only as the editor is drawn.
constexpr const char* EffectManagerTitle = "Effect Manager";

class MessagesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the load below, whose relative path resolves in the working directory.
        // The damaged-file test overwrites that same path, so it has to be the scratch copy.
        inside = test::insideShowcaseCopy(scratch);
        ShellState& state = shell();
        state.resolution = Resolution{640, 360, 640, 360};
        state.currentBeat = 0;
        state.projectFileName = "content.dat";
        state.frameTarget = &frameTarget;
        // Only the Effect Manager, large, so every row of it can be clicked.
        EditorWindows& windows = editorState().windows;
        windows.showViewport = windows.showShaderEditor = windows.showSceneManager = false;
        // The replaced project comes back to the caller and is released at once. This has to
        // precede setTempo, which takes the address of the tempo inside the current project.
        replaceCurrentDemo(loadJsonProject("content.dat.json")).reset();
        setTransport(&transport);
        transport.setTempo(&currentDemo().tempo);
        ui.setDraw([this] {
            drawEditor(installed<EditorRunState>(), shell().projectFileName, ctrlKey, ctrlShiftKey);
            // A key lasts for exactly one drawn frame. Tests set it and then run two or three
            // frames; left set, Ctrl+Shift+O would toggle the window open and shut again.
            ctrlKey = ctrlShiftKey = 0;
            // The window exists only once the editor has drawn it, hence the check. Position and
            // size set here, after the draw, show from the next frame, which the frames run in
            // SetUp allow for.
            if (ImGui::FindWindowByName(EffectManagerTitle)) {
                ImGui::SetWindowPos(EffectManagerTitle, ImVec2(1000, 40));
                ImGui::SetWindowSize(EffectManagerTitle, ImVec2(900, 740));
            }
        });
        ui.frames(3);
        // Drops whatever loading and the first frames logged, so a test can expect exactly one
        // message.
        messageLog().clear();
    }
    // The shell and the transport setting outlive the fixture, while the frame target and
    // transport are its members, so the pointers are cleared before those members are destroyed.
    void TearDown() override {
        shell().frameTarget = nullptr;
        setProjectEditRecorder(nullptr);
        setTransport(nullptr);
    }

    void press(const char* text, const char* window = EffectManagerTitle) {
        ui.clickText(text, window);
        ui.frames(2);
    }
    // Opens the combo by the preview text it shows, then picks from "##Combo_00", the name ImGui
    // gives a first-level combo popup.
    void choose(const char* preview, const char* item) {
        press(preview);
        ui.clickText(item, "##Combo_00");
        ui.frames(2);
    }
    Effect& effect(const char* name) { return test::named(currentDemo().effects, name); }

    // Members are destroyed in reverse order: the working directory guard goes before the scratch
    // directory, and the transport before the ticks and music it was built on.
    test::ScratchDir scratch;
    std::unique_ptr<test::WorkingDirectory> inside;
    test::FakeTicks ticks;
    test::FakeMusic music;
    Transport transport{shell(), ticks, music};
    test::UiHarness ui;
    FrameTarget frameTarget;
    int32_t ctrlKey = 0, ctrlShiftKey = 0;
};

TEST_F(MessagesWindow, ARefusedCycleStaysAsAWarningAndTheMarkOpensTheList) {
    press("backdrop");
    choose("Add Effect...", "title");
    press("Add");
    ASSERT_EQ(effect("backdrop").inputEffects, (std::vector<Effect*>{&effect("title")}));
    // With title already an input of backdrop, adding backdrop to title would close the loop
    // backdrop, title, backdrop, so title's inputs must stay empty.
    press("title");
    choose("Add Effect...", "backdrop");
    press("Add");
    ASSERT_TRUE(effect("title").inputEffects.empty());

    const std::vector<Message> logged = messageLog().snapshot();
    ASSERT_EQ(logged.size(), 1u);
    const Message refusal = logged.front();
    EXPECT_EQ(refusal.severity, MessageSeverity::Warning);
    EXPECT_EQ(refusal.source, MessageSource::Command);
    EXPECT_NE(refusal.text.find("cycle"), std::string::npos) << refusal.text;
    EXPECT_EQ(refusal.text, currentStatus());

    // The status line moves on; the warning waits, and the menu bar says so.
    setStatus("Saved content.dat", MessageSeverity::Info, MessageSource::Save);
    ui.frames(2);
    EXPECT_FALSE(editorState().windows.showMessages);
    // Two messages are logged by now, but the label still counts 1: the Info message does not add
    // to the mark.
    ASSERT_TRUE(ui.findText(messagesMarkLabel(1))) << "the mark for one unseen warning";

    ui.clickText(messagesMarkLabel(1));
    ui.frames(2);
    EXPECT_TRUE(editorState().windows.showMessages);
    ASSERT_TRUE(ui.window("Messages"));
    EXPECT_TRUE(ui.findText(refusal.text, "Messages")) << "the warning is listed";
    EXPECT_TRUE(ui.findText("Saved content.dat", "Messages"));
    EXPECT_FALSE(ui.findText(messagesMarkLabel(1))) << "seen: the mark is gone";
    EXPECT_EQ(messageLog().unseenCount(), 0u);

    // Further warnings while the list is shown are seen at once.
    setStatus("another refusal", MessageSeverity::Warning);
    ui.frames(2);
    EXPECT_EQ(messageLog().unseenCount(), 0u);
    EXPECT_FALSE(ui.findText(messagesMarkLabel(1)));
}

TEST_F(MessagesWindow, CtrlShiftOTogglesTheWindowAndTheFilterDecidesWhatIsCopied) {
    setStatus("Loaded content.dat.json", MessageSeverity::Info, MessageSource::Load);
    // No source is given, and the copied line below expects "command", the default.
    setStatus("would make a cycle", MessageSeverity::Warning);
    setStatus("Cannot write demo.exe", MessageSeverity::Error, MessageSource::Save);
    ctrlShiftKey = SDLK_o;
    ui.frames(2);
    ASSERT_TRUE(editorState().windows.showMessages);
    ASSERT_TRUE(ui.window("Messages"));

    press("Info", "Messages");
    EXPECT_FALSE(editorState().messagesView.showInfo);
    EXPECT_FALSE(ui.findText("Loaded content.dat.json", "Messages")) << "filtered out";
    EXPECT_TRUE(ui.findText("Cannot write demo.exe", "Messages"));
    press("Copy", "Messages");
    const std::string copied = ImGui::GetClipboardText();
    EXPECT_EQ(copied.find("Loaded content.dat.json"), std::string::npos) << copied;
    EXPECT_NE(copied.find("  warning  command  would make a cycle\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("  error  save  Cannot write demo.exe\n"), std::string::npos) << copied;

    press("Clear", "Messages");
    // Clear empties the log itself, including the Info message that the filter was hiding.
    EXPECT_EQ(messageLog().size(), 0u);
    EXPECT_FALSE(ui.findText("Cannot write demo.exe", "Messages"));

    ctrlShiftKey = SDLK_o;
    ui.frames(2);
    EXPECT_FALSE(editorState().windows.showMessages);
    EXPECT_FALSE(ui.window("Messages"));
}

TEST_F(MessagesWindow, ADamagedProjectFileIsReportedWithItsPlace) {
    std::ofstream("content.dat.json", std::ios::trunc) << "{\n  \"effects\" : [1, 2}\n}\n";
    // A successful load would install another Demo object, so an unchanged address shows that the
    // project was not replaced.
    const Demo* before = &currentDemo();
    ctrlKey = SDLK_l;
    ui.frames(3);
    EXPECT_EQ(&currentDemo(), before) << "the current project stays";

    const std::vector<Message> logged = messageLog().snapshot();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, "content.dat.json:2:20: ERROR: Array: Expected ',' or ']', found '}'");
    EXPECT_EQ(logged[0].severity, MessageSeverity::Error);
    EXPECT_EQ(logged[0].source, MessageSource::Load);
    ASSERT_TRUE(ui.findText(messagesMarkLabel(1)));
}

}  // namespace
}  // namespace velloran

namespace velloran {
namespace {

// A message longer than its cell shows whole, wrapped, while the mouse is on it.
TEST_F(MessagesWindow, ALongMessageIsShownWholeOnHover) {
    // Builds 238 characters, far wider than the 600-pixel window, with distinct text at each end
    // so that the start and the end can be looked up separately.
    std::string text = "Cannot write render/00000.png:";
    for (int i = 0; i < 30; ++i) text += " word" + std::to_string(i);
    text += " THE END";
    setStatus(text, MessageSeverity::Error);
    editorState().windows.showMessages = true;
    ui.frames(3);
    // Sizing by name needs an existing window, so it is shown and drawn first; the frames after it
    // lay the list out again before the text's position is read.
    ImGui::SetWindowSize("Messages", ImVec2(600, 300));
    ui.frames(2);
    const auto shown = ui.findText("Cannot write render/00000.png:", "Messages");
    ASSERT_TRUE(shown);
    // Aims near the left edge, since the middle of so long a text could lie outside the visible
    // cell.
    ui.moveMouse(ImVec2(shown->Min.x + 20, shown->GetCenter().y));
    ui.frames(2);
    ImGuiWindow* tooltip = ui.window("##Tooltip_00");
    ASSERT_TRUE(tooltip) << "no tooltip over the long message";
    EXPECT_TRUE(ui.findText("THE END", "##Tooltip_00"));
    EXPECT_LE(tooltip->Pos.x + tooltip->Size.x, 1920.0f) << "the tooltip wraps inside the display";
}

}  // namespace
}  // namespace velloran
