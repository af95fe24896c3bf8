// The editor shell driven through real UI frames on the showcase project: what a person does
// with the mouse and keys, and what the project and the editor state became.

#include <gtest/gtest.h>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "app/FrameControl.h"
#include "editor/Editor.h"
#include "editor/EditorCommands.h"
#include "editor/EditorRunState.h"
#include "editor/EditorState.h"
#include "editor/EventCommands.h"
#include "editor/TimelineView.h"
#include "platform/Installed.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/ProjectFiles.h"
#include "render/FrameTarget.h"
#include "session/CurrentProject.h"
#include "session/ProjectCommands.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransportFakes.h"
#include "tests/support/UiHarness.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

class EditorShell : public ::testing::Test {
protected:
    void SetUp() override {
        inside = test::insideShowcaseCopy(scratch);
        ShellState& state = shell();
        state.resolution = Resolution{640, 360, 640, 360};  // the GL test window's back buffer
        state.currentBeat = 0;
        state.cueBeat = 0;
        state.quitRequested = false;
        state.projectFileName = "content.dat";
        state.frameTarget = &frameTarget;  // the Viewport and exports draw into it, as in the program
        replaceCurrentDemo(loadJsonProject("content.dat.json")).reset();
        setTransport(&transport);
        transport.setTempo(&currentDemo().tempo);
        state.editorVisible = true;
        state.editorOpened = true;
        state.textFocus = TextFocus::None;
        ui.setBeforeFrame([this] { prepareKeyboardNavigation(keys.keyboardNavigationPaused()); });
        ui.setDraw([this] {
            rendersItself = drawEditor(installed<EditorRunState>(), shell().projectFileName, ctrlKey, ctrlShiftKey);
            ctrlKey = ctrlShiftKey = 0;  // handed over for one frame, as the frame loop does
        });
        ui.frames(2);
    }
    void TearDown() override {
        shell().frameTarget = nullptr;
        setProjectEditRecorder(nullptr);
        setTransport(nullptr);
    }

    // The point `dx` pixels right of a label, where the field that follows it sits.
    ImVec2 rightOf(const char* label, float dx = 30) {
        // Looks only in the main window, since other windows may show the same words.
        const auto box = ui.findText(label, "Velloran :: 0.10");
        // An ASSERT cannot be used in a function that returns a value. A missing label is recorded
        // as a failure and the caller goes on with the point (0, 0).
        EXPECT_TRUE(box) << label;
        return box ? ImVec2(box->Max.x + dx, box->GetCenter().y) : ImVec2();
    }

    // Whether the mouse is on a handle or bar of the timeline: they show the move cursor.
    bool overEventWidget() const { return ui.context()->MouseCursor == ImGuiMouseCursor_ResizeAll; }

    // The point on the bar of `name`'s row in the timeline.
    ImVec2 barOf(const char* name) {
        // Probes the row every 12 pixels, starting 100 pixels right of the name's centre, until
        // the cursor shape shows a widget. With the name centred at x = 60 it tries 160, 172, 184
        // and so on, below 1280. The mouse stays at the last probe.
        const ImVec2 label = ui.textCentre(name, "Velloran :: 0.10");
        for (float x = label.x + 100; x < 1280; x += 12) {
            // The cursor shape is decided while a frame is drawn, so each probe needs a frame of
            // its own before it can be read.
            ui.moveMouse(ImVec2(x, label.y));
            ui.frame();
            // The first hit may be the handle at the bar's left end; 30 pixels further in the
            // point lies on the bar itself.
            if (overEventWidget()) return ImVec2(x + 30, label.y);
        }
        ADD_FAILURE() << "no bar on the row of " << name;
        return ImVec2();
    }

    // Hands the key code straight to drawEditor, past both `keys` and the UI's own key events. The
    // first frame acts on it and the second shows the result, or carries out a load, which waits
    // one frame.
    void pressCtrl(int32_t key, bool shift = false) {
        (shift ? ctrlShiftKey : ctrlKey) = key;
        ui.frames(2);
    }

    // A key with Ctrl (and Shift) held, as the frame loop hands it on: to the shortcut rules,
    // and to the UI, whose keyboard navigation sits out while a shortcut's key is down.
    void shortcut(int32_t keycode, int scancode, bool shift = false) {
        // `keys` and the UI are told separately: one takes keycodes with modifiers, the other
        // scancodes. A test that fed only one of them would miss a key that both act on.
        const uint16_t modifiers = KMOD_LCTRL | (shift ? KMOD_LSHIFT : 0);
        // The modifiers go down a frame before the key, so the UI already sees Ctrl held when the
        // key arrives.
        ui.setModifiers(true, shift);
        ui.frame();
        keys.keyPressed(keycode, modifiers);
        ui.keyDown(scancode);
        // This frame runs between press and release, so both sides see the key held for exactly
        // one frame.
        ui.frame();
        keys.keyReleased(keycode, modifiers);
        ui.keyUp(scancode);
        ui.setModifiers(false, false);
        ui.frames(2);
    }

    // The reference points into the current demo and must not be used after a load has replaced
    // that demo.
    Event& event(const char* name) { return test::named(currentDemo().events, name); }

    // The order of the members matters. `transport` takes `ticks` and `music`, and `keys` takes
    // `transport`, so each is declared after what it uses. Destruction runs the other way round,
    // so `inside` goes before the scratch directory it stands in.
    test::ScratchDir scratch;
    std::unique_ptr<test::WorkingDirectory> inside;
    test::FakeTicks ticks;
    test::FakeMusic music;
    Transport transport{shell(), ticks, music};
    FrameControl keys{shell(), transport};
    test::UiHarness ui;
    FrameTarget frameTarget;
    // Shortcut keycodes for the next drawEditor call, 0 meaning none. The draw callback clears
    // them after one use, so a key set here acts once, however many frames follow.
    int32_t ctrlKey = 0, ctrlShiftKey = 0;
    // What the last drawEditor call returned: true when the editor drew the project itself in that
    // frame, which it does while the Viewport is open.
    bool rendersItself = false;
};

// Goes through the toolWindows() table, so a window added there is covered without touching this
// test.
TEST_F(EditorShell, EveryWindowOpensAndKeepsDrawing) {
    EditorWindows& windows = editorState().windows;
    for (const ToolWindowInfo& window : toolWindows()) windows.*window.flag = true;
    windows.showUiDemo = true;
    // Many frames rather than one, so that trouble which only shows after a window has settled is
    // caught as well.
    ui.frames(30);
    for (const ToolWindowInfo& window : toolWindows()) EXPECT_TRUE(ui.window(window.title)) << window.title;
    EXPECT_TRUE(ui.window("Velloran :: 0.10"));
    EXPECT_TRUE(ui.window("Dear ImGui Demo"));
    EXPECT_TRUE(ui.findText("File")) << "the main menu bar";
    EXPECT_TRUE(ui.findText("backdrop", "Velloran :: 0.10")) << "the timeline lists the showcase's events";

    // A closed window must be gone from the very next frame.
    editorState().windows.showViewport = false;
    ui.frame();
    EXPECT_FALSE(ui.window("Viewport"));
}

// The View menu names each window's own key, and offers the UI library's demo window only when
// a developer asked for it.
TEST_F(EditorShell, TheViewMenuShowsEachWindowsKeyAndNoDeveloperTools) {
    ui.clickText("View", "##MainMenuBar");
    ui.frames(2);
    EXPECT_TRUE(ui.findText("Ctrl+Shift+D", "##Menu_00")) << "the Data Manager's key";
    EXPECT_FALSE(ui.findText("Ctrl+Shift+T", "##Menu_00"));
    EXPECT_FALSE(ui.findText("ImGui Demo Window", "##Menu_00"));
    ui.pressKey(SDL_SCANCODE_ESCAPE);
    ui.frames(2);

    editorState().uiDemoOffered = true;
    ui.clickText("View", "##MainMenuBar");
    ui.frames(2);
    EXPECT_TRUE(ui.findText("ImGui Demo Window", "##Menu_00"));
}

// Every tool window opens from the View menu, and the Timeline menu names the key that acts.
TEST_F(EditorShell, EveryWindowOpensFromTheViewMenu) {
    for (const ToolWindowInfo& window : toolWindows()) {
        EditorWindows& windows = editorState().windows;
        windows.*window.flag = false;
        ui.frames(2);
        ui.clickText("View", "##MainMenuBar");
        ui.frames(2);
        ui.clickText(window.title, "##Menu_00");
        ui.frames(2);
        EXPECT_TRUE(windows.*window.flag) << window.title;
        EXPECT_TRUE(ui.window(window.title)) << window.title;
    }
    ui.clickText("Timeline", "##MainMenuBar");
    ui.frames(2);
    EXPECT_TRUE(ui.findText("Ctrl+PgUp", "##Menu_00")) << "Previous Cuepoint steps back with Page Up";
}

// A second of W over the Viewport flies the camera half the scene's size (the showcase's box is
// one unit across), not a unit per frame.
TEST_F(EditorShell, TheFreeCameraFliesHalfTheScenesSizeEachSecond) {
    const float size = sceneSize(currentDemo());
    EXPECT_NEAR(size, 1.0f, 1e-3) << "the showcase's box";
    editorState().camera = FreeCamera{};
    const ImGuiWindow* viewport = ui.window("Viewport");
    ASSERT_TRUE(viewport);
    ui.moveMouse(viewport->Rect().GetCenter());
    ui.keyDown(SDL_SCANCODE_W);
    ui.frames(59);  // a second at 60 frames per second, the press's frame included
    ui.keyUp(SDL_SCANCODE_W);
    EXPECT_NEAR(glm::length(editorState().camera.position), flightSpeed(size), 0.05f);
}

// Counts renders by the demo's own counter. Ten frames must add exactly ten; a second render in
// each frame would add twenty.
TEST_F(EditorShell, TheViewportRendersTheProjectOncePerFrame) {
    const uint64_t before = currentDemo().renderedFrames;
    ui.frames(10);
    EXPECT_EQ(currentDemo().renderedFrames - before, 10u);
    EXPECT_TRUE(rendersItself) << "the frame loop must not render the project again";
    EXPECT_GT(shell().resolution.renderWidth, 0);
    // The render height follows the 640 by 360 shape in whole numbers: a width of 1000 gives 1000
    // * 360 / 640 = 562.
    EXPECT_EQ(shell().resolution.renderHeight, shell().resolution.renderWidth * 360 / 640);

    editorState().windows.showViewport = false;
    ui.frames(3);
    // Still ten more than at the start, so the three frames without the Viewport rendered nothing
    // here, and drawEditor leaves the render to its caller.
    EXPECT_EQ(currentDemo().renderedFrames - before, 10u);
    EXPECT_FALSE(rendersItself);
}

TEST_F(EditorShell, ANegativeBeatTypedIntoTheBeatFieldSeeksToZero) {
    // Starts away from 0, so that arriving at 0 can only come from the typed value.
    shell().currentBeat = 12.0f;
    // Drops positions recorded so far, so that whatever is in the list afterwards comes from this
    // edit.
    music.positions.clear();
    ui.replaceText(rightOf("Beat:"), "-3");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_EQ(shell().currentBeat, 0.0f);
    EXPECT_FALSE(music.positions.empty()) << "playback seeks";
}

// The 16-beat buttons go to the neighbouring multiple of 16 rather than adding 16: from 20 forward
// lands on 32, not 36, and from 32 back lands on 16.
TEST_F(EditorShell, TransportButtonsStepAndCue) {
    shell().currentBeat = 20.0f;
    ui.clickText(">>16", "Velloran :: 0.10");
    EXPECT_EQ(shell().currentBeat, 32.0f);
    ui.clickText("<<16", "Velloran :: 0.10");
    EXPECT_EQ(shell().currentBeat, 16.0f);
    // The button is labelled with what it will do, so the text to click depends on the present
    // state.
    const bool paused = currentDemo().tempo.paused;
    ui.clickText(paused ? "Play" : "Pause", "Velloran :: 0.10");
    EXPECT_NE(currentDemo().tempo.paused, paused);
    // The cue field has no label of its own to search for; it is found 40 pixels right of the
    // ">>16" button.
    ui.replaceText(rightOf(">>16", 40), "8");
    ui.pressKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(shell().cueBeat, 8.0f);
    ui.clickText("Cue", "Velloran :: 0.10");
    EXPECT_EQ(shell().currentBeat, 8.0f);
}

TEST_F(EditorShell, CtrlSSavesEvenWhileATextFieldHasFocus) {
    ui.click(rightOf(">>16", 40));  // the cue field
    // Typing without Enter leaves the field active, which is the state this test is about.
    ui.typeText("1");
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the field has the keyboard";
    // With the old file gone, its existence afterwards proves that the shortcut wrote it.
    fs::remove("content.dat.json");
    ctrlKey = SDLK_s;
    // A single frame is enough: a save happens in the frame that gets the key, unlike a load.
    ui.frame();
    ASSERT_TRUE(fs::exists("content.dat.json"));
    const auto again = loadJsonProject("content.dat.json");
    EXPECT_EQ(again->totalObjects(), currentDemo().totalObjects());
}

TEST_F(EditorShell, CtrlKeysQuitAndCtrlShiftKeysToggleWindows) {
    ctrlShiftKey = SDLK_e;
    ui.frames(2);
    EXPECT_TRUE(ui.window("Event Manager"));
    ctrlShiftKey = SDLK_h;
    ui.frames(3);  // the toggle, then the new size, which the window takes on the frame after
    EXPECT_TRUE(editorState().seeThrough);
    EXPECT_FALSE(ui.window("Viewport"));
    ImGuiWindow* main = ui.window("Velloran :: 0.10");
    ASSERT_TRUE(main);
    // The main window starts 18 pixels down, under the menu bar, and takes the rest of the height:
    // 1080 - 18 = 1062.
    EXPECT_EQ(main->Pos.y, 18.0f);
    EXPECT_EQ(main->Size.y, 1080.0f - 18.0f);
    // Nothing has been edited, so Ctrl+Q quits at once instead of asking about unsaved changes.
    ctrlKey = SDLK_q;
    ui.frame();
    EXPECT_TRUE(shell().quitRequested);
}

TEST_F(EditorShell, ArrangeFromTheViewMenuPlacesTheWindows) {
    editorState().windows.showSceneManager = true;
    editorState().windows.showEventManager = true;
    ui.clickText("View", "##MainMenuBar");  // the Shader Editor has a "View" menu too
    ui.clickText("Arrange windows");
    ui.frames(2);
    EXPECT_FALSE(editorState().arrangePending);
    // The display size the windows are laid out for, with the aspect ratio of the 640 by 360 back
    // buffer from SetUp.
    const DisplayGeometry display{1920, 1080, 640.0f / 360.0f};
    for (ToolWindow id : {ToolWindow::Viewport, ToolWindow::ShaderEditor, ToolWindow::EffectManager,
                          ToolWindow::SceneManager, ToolWindow::EventManager}) {
        ImGuiWindow* window = ui.window(toolWindow(id).title);
        ASSERT_TRUE(window) << toolWindow(id).title;
        // The expected places come from arrangedPlacement with the current window flags, so the
        // test checks that the UI takes them on instead of repeating the layout's numbers.
        const Placement expected = *arrangedPlacement(id, display, editorState().windows);
        // The UI library keeps whole pixels and keeps windows clear of the main menu bar.
        EXPECT_NEAR(window->Pos.x, expected.x, 1) << toolWindow(id).title;
        EXPECT_NEAR(window->Pos.y, expected.y, 4) << toolWindow(id).title;
        EXPECT_NEAR(window->Size.x, expected.width, 1) << toolWindow(id).title;
    }
    ImGuiWindow* main = ui.window("Velloran :: 0.10");
    ASSERT_TRUE(main);
    // 810 is three quarters of the display height of 1080.
    EXPECT_EQ(main->Pos.y, 810.0f);
    EXPECT_EQ(main->Size.x, 1920.0f);
    const ImGuiWindow* shader = ui.window("Shader Editor");
    const ImGuiWindow* events = ui.window("Event Manager");
    ASSERT_TRUE(shader && events);
    // Sharing one coordinate is allowed; only two windows with the same corner would cover each
    // other's title bar.
    EXPECT_FALSE(shader->Pos.x == events->Pos.x && shader->Pos.y == events->Pos.y)
        << "the Event Manager has a place of its own";
}

// Arrange leaves the Shader Editor room for its code at both display sizes, whatever else is
// open on the right.
TEST_F(EditorShell, ArrangeGivesTheShaderEditorsCodeAUsableHeight) {
    for (const ImVec2 display : {ImVec2(1920, 1080), ImVec2(1280, 1024)}) {
        ImGui::SetCurrentContext(ui.context());
        ImGui::GetIO().DisplaySize = display;
        EditorWindows& windows = editorState().windows;
        windows.showEventManager = windows.showMessages = windows.showLiveControl = true;
        arrangeWindows(editorState());
        ui.frames(3);
        const ImGuiWindow* code = nullptr;
        for (const ImGuiWindow* w : ui.context()->Windows)
            if (w->Active && std::string_view(w->Name).find("TextEditor") != std::string_view::npos) code = w;
        ASSERT_TRUE(code) << "no code pane at " << display.x;
        const float lines = code->InnerRect.GetHeight() / ImGui::GetTextLineHeightWithSpacing();
        EXPECT_GE(lines, 20.0f) << "lines of code in view at " << display.x << " x " << display.y;
        EXPECT_GE(code->InnerRect.GetWidth(), 60 * ImGui::CalcTextSize("x").x) << "columns of code at " << display.x;
    }
}

// Windows first opened by their keys are large enough for what they show: nothing of Live
// Control needs a scroll bar, and the Event Manager's plots have room.
TEST_F(EditorShell, LiveControlAndTheEventManagerOpenLargeEnough) {
    ImGui::SetCurrentContext(ui.context());
    ImGui::GetIO().DisplaySize = ImVec2(1280, 1024);
    // The window `key` opens, which must fit on the screen.
    auto openedWithCtrl = [&](SDL_Keycode key, const char* title) {
        pressCtrl(key, true);
        ui.frames(3);
        const ImGuiWindow* window = ui.window(title);
        if (window) {
            EXPECT_LE(window->Pos.x + window->Size.x, 1280.0f) << title;
            EXPECT_LE(window->Pos.y + window->Size.y, 1024.0f) << title;
        }
        return window;
    };
    const ImGuiWindow* live = openedWithCtrl(SDLK_l, "Live Control");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->ScrollMax.y, 0.0f) << "Live Control's tables are cut off";
    EXPECT_EQ(live->ScrollMax.x, 0.0f);

    editorState().eventManager.selectedEvent = &event("cube");
    const ImGuiWindow* events = openedWithCtrl(SDLK_e, "Event Manager");
    ASSERT_TRUE(events);
    EXPECT_GE(events->Size.x, 900.0f) << "the plots are squeezed";
    EXPECT_GE(events->Size.y, 500.0f);
}

// A tool window over the Shader Editor's code is opaque; elsewhere, over the demo, windows keep
// the see-through background.
TEST_F(EditorShell, AWindowOverTheCodeIsOpaque) {
    editorState().windows.showEventGroupManager = true;
    ui.frames(3);
    auto backgroundAlpha = [&](const char* title) {
        const ImGuiWindow* w = ui.window(title);
        EXPECT_TRUE(w && !w->DrawList->VtxBuffer.empty()) << title;
        return w && !w->DrawList->VtxBuffer.empty() ? (w->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT) & 0xFF : 0u;
    };
    const ImGuiWindow* code = ui.window("Shader Editor");
    ASSERT_TRUE(code);
    ImGui::SetWindowPos("Event Group Manager", ImVec2(code->Pos.x + 40, code->Pos.y + 80));
    ui.frames(2);
    EXPECT_EQ(backgroundAlpha("Event Group Manager"), 255u) << "see-through over the code";

    const ImGuiWindow* viewport = ui.window("Viewport");
    ASSERT_TRUE(viewport);
    ImGui::SetWindowPos("Event Group Manager", ImVec2(viewport->Pos.x, viewport->Pos.y + viewport->Size.y + 400));
    ImGui::SetWindowSize("Event Group Manager", ImVec2(200, 100));
    ui.frames(2);
    EXPECT_LT(backgroundAlpha("Event Group Manager"), 255u) << "opaque away from any text";
}

TEST_F(EditorShell, WindowsOpenedByTheirKeysOpenAtPlacesOfTheirOwn) {
    std::vector<ImVec2> places;
    for (int32_t key : {SDLK_x, SDLK_g, SDLK_f, SDLK_d}) {
        ctrlShiftKey = key;
        ui.frames(3);
    }
    editorState().windows.showBpmTap = true;
    ui.frames(3);
    const ImGuiWindow* main = ui.window("Velloran :: 0.10");
    for (const char* title : {"Texture Manager", "Event Group Manager", "Font Manager", "Data Manager", "BPM Tap"}) {
        const ImGuiWindow* window = ui.window(title);
        ASSERT_TRUE(window) << title;
        for (const ImVec2& other : places)
            EXPECT_FALSE(other.x == window->Pos.x && other.y == window->Pos.y)
                << title << " opened over another window";
        places.push_back(window->Pos);
        EXPECT_GE(window->Pos.x, 0) << title;
        EXPECT_GE(window->Pos.y, 16) << title;
        EXPECT_LE(window->Pos.x + window->Size.x, 1920) << title;
        EXPECT_LE(window->Pos.y + window->Size.y, 1080) << title;
        EXPECT_NE(window, main);
    }
    // BPM Tap is wide enough to show its whole title.
    const ImGuiWindow* tap = ui.window("BPM Tap");
    EXPECT_GE(tap->Size.x, ImGui::CalcTextSize("BPM Tap").x + 2 * ImGui::GetFrameHeight() + 16);
}

// At 1280 pixels the transport row wraps instead of cutting off its last items, and the
// buttons after Play keep their places when it becomes Pause.
TEST_F(EditorShell, TheTransportRowFitsA1280PixelWindow) {
    // Must be set before the next frame, as the arrangement works from the display size of that
    // frame.
    ImGui::GetIO().DisplaySize = ImVec2(1280, 1024);
    ctrlShiftKey = SDLK_y;  // arrange: the main window spans the display's width
    ui.frames(3);
    const ImGuiWindow* main = ui.window("Velloran :: 0.10");
    ASSERT_TRUE(main);
    ASSERT_EQ(main->Size.x, 1280.0f);
    for (const char* text : {"Audio Input Device:", "<Demo Soundtrack>", "Cue", ">>16"}) {
        const auto box = ui.findText(text, "Velloran :: 0.10");
        ASSERT_TRUE(box) << text << " is drawn";
        // Text past the clip rectangle's right edge would be cut off even though it is still found
        // in the window.
        EXPECT_LE(box->Max.x, main->InnerClipRect.Max.x) << text << " is not cut off";
    }
    const bool paused = currentDemo().tempo.paused;
    // Safe to dereference, since the loop above has already asserted that ">>16" is drawn. The
    // exact comparison at the end catches even a small shift caused by "Play" and "Pause"
    // differing in width.
    const float before = ui.findText(">>16", "Velloran :: 0.10")->Min.x;
    ui.clickText(paused ? "Play" : "Pause", "Velloran :: 0.10");
    ui.frames(2);
    ASSERT_NE(currentDemo().tempo.paused, paused);
    EXPECT_EQ(ui.findText(">>16", "Velloran :: 0.10")->Min.x, before);
}

// The project's end beat and tempo stay positive and finite, whatever is typed.
TEST_F(EditorShell, TempoFieldsRefuseWhatTheTimelineCannotUse) {
    struct Case {
        const char* label;
        const char* typed;
        float Tempo::*field;
        const char* status;
    } cases[] = {
        {"End beat:", "-10", &Tempo::endBeat, "End beat must be above 0"},
        {"End beat:", "0", &Tempo::endBeat, "End beat must be above 0"},
        {"End beat:", "1e39", &Tempo::endBeat, "End beat must be a finite number"},
        {"BPM:", "0", &Tempo::bpm, "BPM must be above 0"},
        {"BPM:", "-130", &Tempo::bpm, "BPM must be above 0"},
        {"BPM:", "1e39", &Tempo::bpm, "BPM must be a finite number"},
    };
    for (const Case& c : cases) {
        const float kept = currentDemo().tempo.*c.field;
        ui.replaceText(rightOf(c.label), c.typed);
        ui.pressKey(SDL_SCANCODE_RETURN);
        ui.frames(2);
        EXPECT_EQ(currentDemo().tempo.*c.field, kept) << c.label << " " << c.typed;
        EXPECT_NE(currentStatus().find(c.status), std::string::npos)
            << c.label << " " << c.typed << ": " << currentStatus();
    }
    ui.replaceText(rightOf("End beat:"), "96");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    EXPECT_EQ(currentDemo().tempo.endBeat, 96.0f) << "a positive end beat is taken as typed";
}

// A project file with numbers its fields cannot hold still loads, and says which fields.
TEST_F(EditorShell, AProjectWithNullNumbersLoadsWithAWarningNamingTheField) {
    std::string text = test::readFile("content.dat.json");
    // The ASSERT inside leaves only this lambda, not the test, so a text that is not found is
    // reported but the test carries on.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // The search text has to match the file's own formatting exactly, including the spaces around
    // the colon and the six decimals.
    replace("\"bpm\" : 130.000000", "\"bpm\" : null");
    test::writeFile("content.dat.json", text);
    pressCtrl(SDLK_l);
    ui.frames(2);
    EXPECT_EQ(currentDemo().tempo.bpm, 0.0f) << "loaded as before";
    EXPECT_NE(currentStatus().find("bpm is null"), std::string::npos) << currentStatus();
    // The status line need only contain the warning, but the demo's list of problems must hold
    // this exact text.
    EXPECT_NE(std::find(currentDemo().problems.begin(), currentDemo().problems.end(), "bpm is null (read as 0)"),
              currentDemo().problems.end());

    // Loaded at start-up, while the demo plays full window: the editor says it when it opens.
    replaceCurrentDemo(loadJsonProject("content.dat.json")).reset();
    // The tempo the transport pointed to went away with the old demo, so it is set again before
    // any frame runs.
    transport.setTempo(&currentDemo().tempo);
    // A fresh editor state stands for an editor that has not been opened yet with this project.
    editorState() = EditorState{};
    // Without this, the warning left from the load above would satisfy the check below.
    setStatus("");
    ui.frames(2);
    EXPECT_NE(currentStatus().find("bpm is null"), std::string::npos) << currentStatus();
}

TEST_F(EditorShell, FileMenuSavesAndLoadsTheBinaryProject) {
    ui.clickText("File");
    ui.clickText("Save BIN");
    ASSERT_TRUE(fs::exists("content.dat"));
    const uint64_t objects = currentDemo().totalObjects();
    currentDemo().events.clear();  // the file holds the project as it was when saved
    editorState().effectManager.selected = currentDemo().effects.front().get();
    editorState().sceneManager.selected = 0;
    ui.clickText("File");
    ui.clickText("Load BIN");
    ui.frames(2);
    EXPECT_EQ(currentDemo().totalObjects(), objects);
    EXPECT_EQ(editorState().effectManager.selected, nullptr) << "a load clears the selections";
    EXPECT_EQ(editorState().sceneManager.selected, -1);
}

// File > "Export Executable (Windows)" appends the project to the Windows player beside this
// program; without one there it says how to build it and writes nothing.
TEST_F(EditorShell, FileMenuExportsForWindowsWithTheWindowsPlayerBesideTheProgram) {
    const std::string kept = shell().exePath;
    fs::create_directory("bin");
    shell().exePath = (fs::current_path() / "bin" / "velloran").string();

    ui.clickText("File");
    ui.clickText("Export Executable (Windows)");
    EXPECT_FALSE(fs::exists("demo.exe"));
    EXPECT_NE(currentStatus().find("tools/build-windows.sh"), std::string::npos) << currentStatus();

    const std::string player = "MZ stands in for the Windows player";
    test::writeFile("bin/velloran.exe", player);
    ui.clickText("File");
    ui.clickText("Export Executable (Windows)");
    shell().exePath = kept;
    ASSERT_TRUE(fs::exists("demo.exe")) << currentStatus();
    const std::string exported = test::readFile("demo.exe");
    EXPECT_EQ(exported.substr(0, player.size()), player);
    EXPECT_EQ(exported.substr(exported.size() - 4), "DEMO");
    EXPECT_EQ(currentStatus(), "Exported demo.exe for Windows");
}

TEST_F(EditorShell, DraggingAnEventBarMovesItByWholeBeatsBothWays) {
    editorState().windows.showViewport = false;  // the project's render is not what this is about
    Event& cube = event("cube");
    // The length is kept aside because a move has to shift both ends by the same amount.
    const float start = cube.startBeat, length = cube.endBeat - cube.startBeat;
    const ImVec2 label = ui.textCentre("cube", "Velloran :: 0.10");
    // Find the bar along the row: the first point right of the names that is a widget.
    ImVec2 bar;
    for (float x = label.x + 100; x < 1280 && bar.x == 0; x += 12) {
        ui.moveMouse(ImVec2(x, label.y));
        ui.frame();
        if (overEventWidget()) bar = ImVec2(x + 30, label.y);
    }
    // 0 stands for "not found". The scan starts at least 100 pixels right of the name, so a real
    // hit cannot have that value.
    ASSERT_NE(bar.x, 0) << "no bar on the row of \"cube\"";

    // Where one frame's motion is less than a beat, the parts must add up across frames; if each
    // frame's remainder were dropped, the bar would lag or not move at all.
    ui.drag(bar, ImVec2(bar.x + 90, bar.y), 60);  // slowly: 1.5 px a frame
    const float moved = cube.startBeat - start;
    EXPECT_GT(moved, 0.0f);
    EXPECT_EQ(moved, std::trunc(moved)) << "whole beats";
    EXPECT_EQ(cube.endBeat - cube.startBeat, length);

    const float right = cube.startBeat;
    ui.drag(ImVec2(bar.x + 90, bar.y), bar, 60);
    EXPECT_LT(cube.startBeat, right);
    EXPECT_EQ(cube.startBeat, std::trunc(cube.startBeat));
    // A tolerance of one beat, because pixels are turned into whole beats in each direction
    // separately.
    EXPECT_NEAR(cube.startBeat, start, 1.0f) << "dragging back the same distance comes back within a beat";
    EXPECT_EQ(shell().currentBeat, 0.0f) << "a drag does not seek";
}

TEST_F(EditorShell, ExportVideoframesWritesFramesAtTheWindowSizeAndEnds) {
    // A quarter beat at 130 bpm lasts 0.25 * 60 / 130, about 0.115 seconds. At 60 frames a second,
    // frame 6 falls at 0.1 s and frame 7 at about 0.117 s, past the end.
    currentDemo().tempo.endBeat = 0.25f;  // 130 bpm: frames 0 to 6
    // Paused on purpose, to show that starting an export sets the project playing.
    currentDemo().tempo.paused = true;
    ui.clickText("File");
    ui.clickText("Export Videoframes");
    EXPECT_FALSE(currentDemo().tempo.paused);
    // Remembered so that the check at the end can tell whether the export put the Viewport's
    // render size back.
    const int32_t viewportWidth = shell().resolution.renderWidth;
    // More frames than the seven to be written, so the export has time to finish and clean up.
    ui.frames(12);
    // -1 means that no export is running.
    EXPECT_EQ(editorState().frameExportIndex, -1);
    for (int i = 0; i <= 6; ++i) EXPECT_TRUE(fs::exists("render/0000" + std::to_string(i) + ".png")) << i;
    EXPECT_FALSE(fs::exists("render/00007.png"));
    EXPECT_EQ(shell().resolution.renderWidth, viewportWidth) << "the render size comes back";
}

TEST_F(EditorShell, BpmTapWindowShowsTheTappedTempo) {
    editorState().windows.showBpmTap = true;
    ui.frames(2);
    for (int i = 0; i < 3; ++i) ui.clickText("Tap", "BPM Tap");
    EXPECT_EQ(editorState().bpmTap.tapIntervals.size(), 3u);
    // Only the sign is checked, since the tempo depends on how much time passes between the
    // clicks.
    EXPECT_GT(editorState().bpmTap.tappedBpm, 0.0f);
}

// Load JSON of a project naming a file that is gone keeps the open project and names the file.
TEST_F(EditorShell, LoadJsonOfAProjectWithAMissingFileKeepsTheOpenProjectAndNamesTheFile) {
    // The address tells whether the open project is still the same object, which equal contents
    // would not prove.
    const Demo* before = &currentDemo();
    const std::size_t shaders = currentDemo().shaders.size();
    // Only the file on disk goes; the open project has already loaded its shaders and keeps them.
    fs::remove("resources/showcase.frag");
    pressCtrl(SDLK_l);
    ui.frames(2);
    EXPECT_EQ(&currentDemo(), before) << "the open project was replaced";
    EXPECT_EQ(currentDemo().shaders.size(), shaders);
    const std::string status = currentStatus();
    EXPECT_NE(status.find("File not found: resources/showcase.frag"), std::string::npos) << status;
    // A failed load must not also report success in the same status text.
    EXPECT_EQ(status.find("Loaded"), std::string::npos) << status;
}

}  // namespace
}  // namespace velloran

namespace velloran {
namespace {

TEST_F(EditorShell, CtrlZTakesBackAnEventDragAndCtrlYBringsItBack) {
    editorState().windows.showViewport = false;
    // Held across undo and redo, so this test relies on both changing the event in place rather
    // than replacing it.
    Event& cube = event("cube");
    const float start = cube.startBeat, end = cube.endBeat;
    const ImVec2 bar = barOf("cube");
    ui.drag(bar, ImVec2(bar.x + 90, bar.y), 60);
    ui.frames(2);  // the release reaches the timeline on the next frame
    const float movedStart = cube.startBeat;
    ASSERT_NE(movedStart, start);
    EXPECT_EQ(editorState().history.undoCount(), 1u) << "the whole drag is one entry";
    EXPECT_TRUE(editorState().history.hasUnsavedChanges());

    pressCtrl(SDLK_z);
    EXPECT_EQ(cube.startBeat, start);
    EXPECT_EQ(cube.endBeat, end);
    // Unsaved changes are judged by where the history stands, not by a flag that stays set:
    // undoing back to the loaded state counts as unchanged.
    EXPECT_FALSE(editorState().history.hasUnsavedChanges()) << "back where it was loaded";
    pressCtrl(SDLK_y);
    EXPECT_EQ(cube.startBeat, movedStart);
    pressCtrl(SDLK_z);
    pressCtrl(SDLK_z, true);  // Ctrl+Shift+Z
    EXPECT_EQ(cube.startBeat, movedStart);

    ui.clickText("Edit", "##MainMenuBar");
    // The menu item carries the entry's label, including the quoted event name, so finding it also
    // checks the label.
    ui.clickText("Undo Move event \"cube\"");
    ui.frames(2);
    EXPECT_EQ(cube.startBeat, start);
    EXPECT_EQ(editorState().history.redoLabel(), "Move event \"cube\"");
}

TEST_F(EditorShell, CtrlZInATextFieldLeavesTheProjectAlone) {
    // Goes through a project edit, so there is an entry in the history that Ctrl+Z could wrongly
    // take back.
    renameObject(currentDemo(), ObjectKind::Event, 0, "renamed");
    ui.click(rightOf(">>16", 40));  // the cue field
    ui.typeText("1");
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    ctrlKey = SDLK_z;
    ui.frame();
    EXPECT_EQ(currentDemo().events[0]->name, "renamed");
    // The entry is still there to undo, so the key was left to the text field.
    EXPECT_TRUE(editorState().history.canUndo());
}

TEST_F(EditorShell, TempoFieldsAreUndoneOneGestureAtATime) {
    const float bpm = currentDemo().tempo.bpm;
    // The digits pass through 9 on the way to 99, yet the history must end up with one entry for
    // the whole gesture.
    ui.replaceText(rightOf("BPM:"), "99");
    ui.pressKey(SDL_SCANCODE_RETURN);
    ui.frames(2);
    ASSERT_EQ(currentDemo().tempo.bpm, 99.0f);
    EXPECT_EQ(editorState().history.undoCount(), 1u) << "typing two digits is one entry";
    EXPECT_EQ(editorState().history.undoLabel(), "Change BPM");
    // The field must lose the keyboard first, because Ctrl+Z in a text field leaves the project
    // alone.
    ui.click(ImVec2(5, 500));  // away from every field
    pressCtrl(SDLK_z);
    EXPECT_EQ(currentDemo().tempo.bpm, bpm);
}

// A project file holding two effects of one name loads as it is; the menu bar shows the
// duplicates until they are renamed apart.
TEST_F(EditorShell, DuplicateNamesOfALoadedProjectStayShownUntilRenamedApart) {
    EXPECT_FALSE(ui.findText("! duplicate names (1)"));
    std::string text = test::readFile("content.dat.json");
    const std::string cube = "\"name\" : \"cube\"";
    const std::size_t at = text.find(cube);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, cube.size(), "\"name\" : \"burst\"");
    test::writeFile("content.dat.json", text);
    loadJsonCommand();
    ui.frames(2);
    EXPECT_NE(currentStatus().find("effect name \"burst\""), std::string::npos) << currentStatus();
    const uint64_t builds = editorState().duplicateNames.builds();
    ui.frames(3);
    EXPECT_EQ(editorState().duplicateNames.builds(), builds) << "found again in frames without a change";
    ui.clickText("! duplicate names (1)");
    ui.frame();
    EXPECT_TRUE(ui.findText("Duplicate effect name \"burst\" (2 objects): references reach the later one"));
    ui.pressKey(SDL_SCANCODE_ESCAPE);
    renameObject(currentDemo(), ObjectKind::Effect, 1, "cube");
    ui.frames(2);
    EXPECT_FALSE(ui.findText("! duplicate names (1)"));
}

TEST_F(EditorShell, QuittingWithUnsavedChangesAsksFirst) {
    // A rename through a project edit is recorded in the history, which is what makes the project
    // count as unsaved.
    renameObject(currentDemo(), ObjectKind::Event, 0, "renamed");
    ui.frame();
    EXPECT_TRUE(ui.findText("* unsaved changes")) << "the menu bar's marker";
    pressCtrl(SDLK_q);
    EXPECT_FALSE(shell().quitRequested);
    // The quit request is held back while the question is open; only an answer decides it.
    ASSERT_TRUE(ui.window("Save changes before quitting?"));
    ui.clickText("Cancel", "Save changes before quitting?");
    ui.frames(2);
    EXPECT_FALSE(shell().quitRequested);
    EXPECT_FALSE(ui.window("Save changes before quitting?"));

    pressCtrl(SDLK_q);
    ui.clickText("Quit without saving", "Save changes before quitting?");
    ui.frame();
    EXPECT_TRUE(shell().quitRequested);
    // Reads the project from disk again, since the open one still carries the new name.
    EXPECT_NE(loadJsonProject("content.dat.json")->events[0]->name, "renamed") << "nothing was saved";
}

TEST_F(EditorShell, SavingFromTheQuestionWritesTheProjectAndQuits) {
    renameObject(currentDemo(), ObjectKind::Event, 0, "renamed");
    // Takes the menu's Quit instead of Ctrl+Q, so both ways of quitting are shown to ask.
    ui.clickText("File", "##MainMenuBar");
    ui.clickText("Quit");
    ui.frames(2);
    ASSERT_TRUE(ui.window("Save changes before quitting?"));
    ui.clickText("Save", "Save changes before quitting?");
    ui.frame();
    EXPECT_TRUE(shell().quitRequested);
    // The file must already hold the new name when the quit request is set, or the edit would be
    // lost.
    EXPECT_EQ(loadJsonProject("content.dat.json")->events[0]->name, "renamed");
}

TEST_F(EditorShell, LoadingOverUnsavedChangesAsksAndAfterASaveLoadsAtOnce) {
    const std::string name = currentDemo().events[0]->name;
    ui.clickText("File", "##MainMenuBar");
    // Writes the binary file that is loaded below, while the event still has its old name.
    ui.clickText("Save BIN");
    renameObject(currentDemo(), ObjectKind::Event, 0, "renamed");
    ui.clickText("File", "##MainMenuBar");
    ui.clickText("Load BIN");
    ui.frames(2);
    ASSERT_TRUE(ui.window("Save changes before loading?"));
    ui.clickText("Load without saving", "Save changes before loading?");
    ui.frames(2);
    EXPECT_EQ(currentDemo().events[0]->name, name);
    EXPECT_FALSE(editorState().history.canUndo()) << "a load clears the history";

    renameObject(currentDemo(), ObjectKind::Event, 0, "renamed");
    // Saving makes the present state the one that later changes are measured against, so neither
    // the marker nor the question returns.
    pressCtrl(SDLK_s);
    EXPECT_FALSE(editorState().history.hasUnsavedChanges());
    EXPECT_FALSE(ui.findText("* unsaved changes"));
    pressCtrl(SDLK_q);
    EXPECT_TRUE(shell().quitRequested) << "nothing unsaved: Quit acts at once";
}

// The frame that asks for a load still shows the old project's picture in the Viewport; the
// load waits for the next frame, so nothing of the old project is drawn after it is freed (the
// harness fails on any GL error inside a frame).
TEST_F(EditorShell, CtrlLWithTheViewportOpenLoadsOnTheNextFrame) {
    editorState().windows.showViewport = true;
    shell().currentBeat = 30;
    ui.frames(3);
    const Demo* before = &currentDemo();
    // Set by hand and followed by one frame, because pressCtrl runs two and would step over the
    // very boundary being checked.
    ctrlKey = SDLK_l;
    ui.frame();
    EXPECT_EQ(&currentDemo(), before) << "loaded in the middle of the frame that asked";
    ui.frames(3);
    EXPECT_NE(&currentDemo(), before);
}

}  // namespace
}  // namespace velloran

namespace velloran {
namespace {

TEST_F(EditorShell, ShortcutsNeverPressTheFocusedButton) {
    Demo& demo = currentDemo();
    addObject(demo, std::make_unique<EventGroup>("second_group", std::vector<Event*>{}));
    ASSERT_EQ(demo.eventGroups.size(), 2u);
    editorState().windows.showEventGroupManager = true;
    ui.frames(2);
    ui.clickText("second_group", "Event Group Manager");
    ui.frames(2);
    ui.clickText("Delete", "Event Group Manager");
    ui.frames(2);
    const ImGuiID deleteButton = ui.context()->NavId;
    ASSERT_EQ(demo.eventGroups.size(), 1u);
    ASSERT_EQ(editorState().eventGroupManager.selected, demo.eventGroups[0].get()) << "the one left is selected";

    const bool paused = demo.tempo.paused;
    shortcut(SDLK_HOME, SDL_SCANCODE_HOME);
    shortcut(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(demo.eventGroups.size(), 1u) << "Ctrl+Space pressed the Delete button";
    EXPECT_NE(demo.tempo.paused, paused) << "Ctrl+Space plays and pauses";

    // Space alone plays and pauses over the main window, and presses nothing either.
    ui.moveMouse(ui.textCentre("File name:", "Velloran :: 0.10"));
    keys.keyPressed(SDLK_SPACE, KMOD_NONE);
    ui.keyDown(SDL_SCANCODE_SPACE);
    keys.keyReleased(SDLK_SPACE, KMOD_NONE);
    ui.keyUp(SDL_SCANCODE_SPACE);
    ui.frames(2);
    EXPECT_EQ(demo.eventGroups.size(), 1u) << "Space pressed the Delete button";
    EXPECT_EQ(demo.tempo.paused, paused);

    // Keyboard navigation stays: after the mouse Enter presses nothing, an arrow shows the
    // focus, and Enter then presses the focused button.
    auto press = [&](int32_t keycode, int scancode) {
        keys.keyPressed(keycode, KMOD_NONE);
        ui.keyDown(scancode);
        keys.keyReleased(keycode, KMOD_NONE);
        ui.keyUp(scancode);
        ui.frames(2);
    };
    press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(demo.eventGroups.size(), 1u) << "Enter pressed a button the keyboard had not shown";
    press(SDLK_LEFT, SDL_SCANCODE_LEFT);
    ASSERT_EQ(ui.context()->NavId, deleteButton) << "the focus is still on Delete";
    press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(demo.eventGroups.empty()) << "Enter did not press the focused Delete button";
}

// Ctrl+Space plays or pauses once wherever the mouse is, and a held Space toggles once.
TEST_F(EditorShell, EachPlayKeyPressTogglesOnceWhereverTheMouseIs) {
    Demo& demo = currentDemo();
    const TimelinePlacement& timeline = lastTimelinePlacement(editorState());
    const struct {
        const char* name;
        ImVec2 at;
    } places[] = {
        {"over the transport row", ui.textCentre("File name:", "Velloran :: 0.10")},
        {"over the timeline rows", ImVec2(timeline.geometry.xOfBeat(20), timeline.rowsTop + 4)},
        {"over the ruler", ImVec2(timeline.geometry.xOfBeat(20), timeline.rulerTop + 2)},
        {"over the Viewport", ui.window("Viewport")->Rect().GetCenter()},
    };
    for (const auto& place : places) {
        ui.moveMouse(place.at);
        const bool paused = demo.tempo.paused;
        shortcut(SDLK_SPACE, SDL_SCANCODE_SPACE);
        EXPECT_NE(demo.tempo.paused, paused) << "Ctrl+Space " << place.name;
    }

    ui.moveMouse(ui.textCentre("File name:", "Velloran :: 0.10"));
    const bool paused = demo.tempo.paused;
    keys.keyPressed(SDLK_SPACE, KMOD_NONE);
    ui.keyDown(SDL_SCANCODE_SPACE);
    ui.frames(90);  // a second and a half held: the UI's key repeat has long started
    keys.keyReleased(SDLK_SPACE, KMOD_NONE);
    ui.keyUp(SDL_SCANCODE_SPACE);
    ui.frames(2);
    EXPECT_NE(demo.tempo.paused, paused) << "a held Space toggled an even number of times";
}

// Alt, held through a timeline drag and let go, leaves the keyboard focus where it was: the next
// Enter does not collapse the main window.
TEST_F(EditorShell, AltAloneNeverMovesTheKeyboardFocus) {
    const ImVec2 bar = barOf("cube");
    ui.moveMouse(bar);
    ui.mouseDown();
    ui.setModifiers(false, false, true);
    for (int i = 1; i <= 5; ++i) ui.moveMouse(ImVec2(bar.x + 8.0f * i, bar.y));
    ui.mouseUp();
    ui.frames(2);
    ui.setModifiers(false, false, false);
    ui.frames(2);
    EXPECT_EQ(ui.context()->NavLayer, ImGuiNavLayer_Main) << "the focus went to the title bar";

    keys.keyPressed(SDLK_RETURN, KMOD_NONE);
    ui.keyDown(SDL_SCANCODE_RETURN);
    keys.keyReleased(SDLK_RETURN, KMOD_NONE);
    ui.keyUp(SDL_SCANCODE_RETURN);
    ui.frames(2);
    const ImGuiWindow* main = ui.window("Velloran :: 0.10");
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->Collapsed) << "Enter collapsed the transport row and timeline";
}

TEST_F(EditorShell, KeysTheCodeEditorUsesLeaveTheBeatAlone) {
    CodeEditor& pane = editorState().shaderEditor.fragmentEditor;
    ASSERT_GT(pane.lineCount(), 3);
    // Clicking inside a word puts the caret past the start of a line, so moving a word back has
    // somewhere to go.
    ui.clickText("main", "Shader Editor");
    ui.frames(2);
    ASSERT_EQ(shell().textFocus, TextFocus::Block) << "the code editor has the keyboard";
    // Beat 10 is not a place any of the keys below would lead to, so a scrub, a step or a jump to
    // the cue would each show.
    transport.seekToBeat(10.0f);
    const TextPosition start = pane.getCursorPosition();

    shortcut(SDLK_LEFT, SDL_SCANCODE_LEFT);
    EXPECT_EQ(shell().currentBeat, 10.0f) << "Ctrl+Left scrubbed";
    // Checks that the key reached the code editor as well, and was not merely swallowed.
    EXPECT_LT(pane.getCursorPosition().column, start.column) << "Ctrl+Left moves a word back";
    shortcut(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    EXPECT_EQ(shell().currentBeat, 10.0f) << "Ctrl+Shift+Right scrubbed";
    EXPECT_TRUE(pane.hasSelection()) << "Ctrl+Shift+Right selects a word";
    shortcut(SDLK_HOME, SDL_SCANCODE_HOME);
    EXPECT_EQ(shell().currentBeat, 10.0f) << "Ctrl+Home went to the cue";
    EXPECT_EQ(pane.getCursorPosition(), (TextPosition{0, 0})) << "Ctrl+Home goes to the start of the text";

    // The other shortcuts still act while typing.
    const bool paused = currentDemo().tempo.paused;
    shortcut(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_NE(currentDemo().tempo.paused, paused);
    shortcut(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(shell().currentBeat, 10.0f) << "Page Down is the code editor's too";

    // A one-line field keeps its caret keys too, but pages nothing: Ctrl+Page Down steps.
    ui.click(rightOf("File name:"));
    ui.frames(2);
    // Line and Block differ in which keys they claim: both keep the caret keys, but only Block
    // keeps Page Up and Page Down style keys such as the one tried above.
    ASSERT_EQ(shell().textFocus, TextFocus::Line);
    shortcut(SDLK_LEFT, SDL_SCANCODE_LEFT);
    shortcut(SDLK_HOME, SDL_SCANCODE_HOME);
    EXPECT_EQ(shell().currentBeat, 10.0f) << "keys of the File name field scrubbed";
    shortcut(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    // Steps to the next multiple of 16, as the ">>16" button does: from 10 to 16.
    EXPECT_EQ(shell().currentBeat, 16.0f);
    // Back to 10, so that the scrub below starts from the same beat as before.
    transport.seekToBeat(10.0f);

    // Without the keyboard in a text field the same keys scrub.
    ui.click(ui.textCentre("File name:", "Velloran :: 0.10"));
    ui.frames(2);
    ASSERT_EQ(shell().textFocus, TextFocus::None);
    shortcut(SDLK_LEFT, SDL_SCANCODE_LEFT);
    // The same key that moved the caret above now scrubs back, from 10 to 8.
    EXPECT_EQ(shell().currentBeat, 8.0f);
    shortcut(SDLK_HOME, SDL_SCANCODE_HOME);
    // Ctrl+Home goes to the cue, which SetUp placed at beat 0 and this test has not moved.
    EXPECT_EQ(shell().currentBeat, 0.0f);
}

}  // namespace
}  // namespace velloran
