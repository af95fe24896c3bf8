/*
 * Checks the rules behind the editor's commands without opening a window: plain state structs go
 * in, and the changed state or a returned value is compared. Key codes map to commands or flip
 * window flags, and the display size together with the set of open windows determines the
 * rectangles that arranging uses. Other tests step small state machines through a sequence of
 * calls, such as tempo tapping, camera flight, mouse look and the question about unsaved changes;
 * there the order of calls is part of what is tested. The expected numbers are worked out by hand
 * from the inputs, so a changed layout or speed constant shows up here.
 */
#include <gtest/gtest.h>

#include <optional>

#include <SDL_keycode.h>

#include <cmath>

#include "platform/Platform.h"
#include "editor/EditorCommands.h"
#include "editor/FrameExport.h"

namespace velloran {
namespace {

TEST(EditorCommands, ArrangeOpensTheMainWindowsAndEndsSeeThrough) {
    EditorState state;
    state.seeThrough = true;
    state.windows = EditorWindows{};
    state.windows.showViewport = state.windows.showEffectManager = state.windows.showShaderEditor = false;
    state.windows.showFontManager = true;
    // This sets flags and a pending mark; the rectangles themselves come from arrangedPlacement,
    // tested further down.
    arrangeWindows(state);
    EXPECT_TRUE(state.arrangePending);
    EXPECT_FALSE(state.seeThrough);
    EXPECT_TRUE(state.windows.showViewport && state.windows.showEffectManager && state.windows.showShaderEditor);
    EXPECT_TRUE(state.windows.showFontManager) << "other open windows stay open";
}

TEST(EditorCommands, SeeThroughClosesTheToolWindowsButNotTheGroupWindowOrBpmTap) {
    EditorState state;
    EditorWindows& w = state.windows;
    w.showTextureManager = w.showEventManager = w.showSampleManager = w.showFontManager = w.showDataManager = true;
    w.showEventGroupManager = w.showBpmTap = w.showUiDemo = true;
    toggleSeeThrough(state);
    EXPECT_TRUE(state.seeThrough);
    // The loop covers the whole window table, so windows that are open by default must be closed
    // as well, not just those set above. The UI demo has its own flag outside the table and is
    // left alone.
    for (const ToolWindowInfo& window : toolWindows()) {
        const bool kept = window.id == ToolWindow::EventGroupManager || window.id == ToolWindow::BpmTap;
        EXPECT_EQ(w.*window.flag, kept) << window.title;
    }
    EXPECT_TRUE(w.showUiDemo);
    toggleSeeThrough(state);
    EXPECT_FALSE(state.seeThrough);
}

// Key 0 stands for no key in this frame and must give no command. Ctrl+X gives none either, though
// the same key with Shift toggles the Texture Manager.
TEST(EditorCommands, CtrlKeysDispatch) {
    struct Case {
        int32_t key;
        CtrlCommand command;
    } cases[] = {
        {SDLK_RETURN, CtrlCommand::ToggleFullscreen},
        {SDLK_l, CtrlCommand::LoadJson},
        {SDLK_q, CtrlCommand::Quit},
        {SDLK_s, CtrlCommand::SaveJsonProject},
        {SDLK_t, CtrlCommand::None},
        {0, CtrlCommand::None},
        {SDLK_x, CtrlCommand::None},
        {SDLK_z, CtrlCommand::Undo},
        {SDLK_y, CtrlCommand::Redo},
    };
    for (const Case& c : cases) EXPECT_EQ(ctrlCommand(c.key), c.command) << "key " << c.key;
}

TEST(EditorCommands, CtrlShiftKeysToggleTheirWindow) {
    struct Case {
        int32_t key;
        // A pointer to member lets one loop check a different flag for each key.
        bool EditorWindows::*flag;
    } cases[] = {
        {SDLK_v, &EditorWindows::showViewport},          {SDLK_s, &EditorWindows::showShaderEditor},
        {SDLK_x, &EditorWindows::showTextureManager},    {SDLK_c, &EditorWindows::showEffectManager},
        {SDLK_e, &EditorWindows::showEventManager},      {SDLK_m, &EditorWindows::showSampleManager},
        {SDLK_g, &EditorWindows::showEventGroupManager}, {SDLK_f, &EditorWindows::showFontManager},
        {SDLK_d, &EditorWindows::showDataManager},       {SDLK_i, &EditorWindows::showSceneManager},
        {SDLK_o, &EditorWindows::showMessages},          {SDLK_l, &EditorWindows::showLiveControl},
    };
    for (const Case& c : cases) {
        EditorState state;
        // Defaults differ between windows: the Viewport starts open, so its key first closes it.
        // Comparing with the state before the key press works for both kinds, and the second press
        // must restore it.
        const EditorWindows before = state.windows;
        EXPECT_TRUE(applyCtrlShiftKey(state, c.key)) << "key " << static_cast<char>(c.key);
        EXPECT_NE(state.windows.*c.flag, before.*c.flag) << "key " << static_cast<char>(c.key);
        applyCtrlShiftKey(state, c.key);
        EXPECT_EQ(state.windows.*c.flag, before.*c.flag) << "key " << static_cast<char>(c.key);
    }

    EditorState state;
    EXPECT_TRUE(applyCtrlShiftKey(state, SDLK_h));
    EXPECT_TRUE(state.seeThrough);
    // Arranging while see-through is on has to end it, as arrangeWindows does when called
    // directly.
    EXPECT_TRUE(applyCtrlShiftKey(state, SDLK_y));
    EXPECT_TRUE(state.arrangePending);
    EXPECT_FALSE(state.seeThrough);
    // A false result tells the caller that the key was not one of these shortcuts.
    EXPECT_FALSE(applyCtrlShiftKey(state, SDLK_q));
    EXPECT_FALSE(applyCtrlShiftKey(state, 0));
}

TEST(EditorCommands, ArrangementRectangles) {
    const DisplayGeometry d{1920, 1080, 16.0f / 9.0f};
    const float v = 1920 / (16.0f / 9.0f) / 3;  // 360
    // The Viewport takes 16 + 376 pixels, so the Effect Manager below it starts at 392. Its height
    // is 648 - 54 - 384 = 210, which ends it at 602.
    const float column = 3 * 1080 / 5.0f - 54 - (v + 24);
    EditorWindows open;  // as at start-up: Viewport, Shader Editor, Effect Manager, Scene Manager
    // The placement depends on which windows are open, so the rectangles below hold for the
    // remaining three.
    open.showSceneManager = false;
    struct Case {
        ToolWindow window;
        Placement expected;
    } cases[] = {
        {ToolWindow::Viewport, {0, 16, 640, v + 16}},
        {ToolWindow::ShaderEditor, {640, 16, 1280, 810 - 16}},
        {ToolWindow::EffectManager, {0, v + 32, 640, column}},
    };
    for (const Case& c : cases) {
        auto placement = arrangedPlacement(c.window, d, open);
        ASSERT_TRUE(placement) << toolWindow(c.window).title;
        EXPECT_FLOAT_EQ(placement->x, c.expected.x) << toolWindow(c.window).title;
        EXPECT_FLOAT_EQ(placement->y, c.expected.y) << toolWindow(c.window).title;
        EXPECT_FLOAT_EQ(placement->width, c.expected.width) << toolWindow(c.window).title;
        EXPECT_FLOAT_EQ(placement->height, c.expected.height) << toolWindow(c.window).title;
    }
    EXPECT_TRUE(firstUseSize(ToolWindow::EventManager));
    EXPECT_TRUE(firstUseSize(ToolWindow::BpmTap)) << "opens wide enough for its title";
    EXPECT_FALSE(firstUseSize(ToolWindow::Viewport));

    // The arranged main window takes the bottom quarter: 1080 * 3 / 4 = 810, leaving 270. In
    // see-through mode it fills everything below y 18, which is 1062 pixels.
    const Placement main = mainWindowArranged(d);
    EXPECT_EQ(main.y, 810);
    EXPECT_EQ(main.height, 270);
    const Placement seeThrough = mainWindowSeeThrough(d);
    EXPECT_EQ(seeThrough.y, 18);
    EXPECT_EQ(seeThrough.height, 1062);
}

// Arrange gives every open tool window a rectangle of its own, inside the display and above the
// main window, whichever windows are open.
TEST(EditorCommands, ArrangeGivesEveryOpenWindowAPlaceOfItsOwn) {
    const DisplayGeometry d{1280, 800, 16.0f / 9.0f};
    // Two rectangles overlap when they share more than half a pixel in both directions. Neighbours
    // with a common edge share 0, and the margin absorbs float rounding in the computed positions.
    auto overlap = [](const Placement& a, const Placement& b) {
        return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0.5f &&
               std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0.5f;
    };
    EditorWindows some;  // the start-up set, the Scene Manager among them
    some.showEventManager = true;
    EditorWindows all = some;
    for (const ToolWindowInfo& w : toolWindows()) all.*w.flag = true;
    // Two sets are tried because adding windows changes how the space is divided; with everything
    // open the rectangles are at their tightest.
    for (const EditorWindows& open : {some, all}) {
        std::vector<std::pair<const char*, Placement>> placed;
        for (const ToolWindowInfo& w : toolWindows()) {
            if (!(open.*w.flag)) continue;
            const auto placement = arrangedPlacement(w.id, d, open);
            ASSERT_TRUE(placement) << w.title;
            EXPECT_GE(placement->x, 0) << w.title;
            EXPECT_GE(placement->y, 16) << w.title;
            EXPECT_LE(placement->x + placement->width, d.width + 0.5f) << w.title;
            // For a display height of 800 the limit is 600.
            EXPECT_LE(placement->y + placement->height, 3 * d.height / 4 + 0.5f)
                << w.title << " stays above the main window";
            EXPECT_GT(placement->width, 100) << w.title;
            EXPECT_GT(placement->height, 60) << w.title;
            // Comparing with the windows placed so far covers each pair once.
            for (const auto& [title, other] : placed)
                EXPECT_FALSE(overlap(*placement, other)) << w.title << " over " << title;
            placed.emplace_back(w.title, *placement);
        }
    }
}

// Windows opened without a remembered place step away from each other and stay on screen.
TEST(EditorCommands, NewWindowsOpenOffsetFromEachOtherInsideTheDisplay) {
    const DisplayGeometry d{1280, 800, 16.0f / 9.0f};
    Placement previous = cascadePlacement(0, 728, 275, d);
    for (int n = 1; n < 40; ++n) {
        const Placement next = cascadePlacement(n, 728, 275, d);
        // Just neighbouring numbers must differ. With 728 x 275 windows on 1280 x 800 there is
        // room for 552 pixels sideways and 525 down, so a long series has to turn back and may
        // reuse an earlier place.
        EXPECT_FALSE(next.x == previous.x && next.y == previous.y) << n;
        EXPECT_GE(next.y, 16) << n;
        EXPECT_LE(next.x + next.width, d.width) << n;
        EXPECT_LE(next.y + next.height, d.height) << n;
        previous = next;
    }
    // A window larger than the display cannot fit, so the requirement shrinks to its top left
    // corner staying on screen.
    const Placement big = cascadePlacement(3, 2000, 2000, d);
    EXPECT_GE(big.x, 0);
    EXPECT_GE(big.y, 16);
}

TEST(EditorCommands, ViewportKeepsTheStartUpAspect) {
    // The width is cut to whole pixels, 640 and not 641, and the height follows from the aspect:
    // 640 / (16 / 9) = 360.
    const RenderSize size = viewportRenderSize(640.9f, 16.0f / 9.0f);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 360);
}

// The first tap is measured from the start of the clock, giving an interval of 3210 ms, and the
// following ten give 500 ms each. The list has a limited length, so the eleventh tap pushes the
// 3210 out, and 60000 / 500 = 120 remains. Up to the tenth tap the long interval still pulls the
// tempo away from 120.
TEST(EditorCommands, BpmTapsEvery500MsSettleAt120AfterTheEleventh) {
    BpmTapState tap;
    startBpmTap(tap, 1000);
    startBpmTap(tap, 5000);      // only the first draw starts the clock
    uint32_t now = 1000 + 3210;  // the first tap comes some time after the window appeared
    for (int i = 1; i <= 11; ++i) {
        tapBpm(tap, now);
        EXPECT_LE(tap.tapIntervals.size(), MaxTapIntervals);
        if (i < 11) EXPECT_NE(tap.tappedBpm, 120.0f) << "tap " << i << ": the first interval still counts";
        now += 500;
    }
    EXPECT_FLOAT_EQ(tap.tappedBpm, 120.0f);
    EXPECT_EQ(tap.tapIntervals.front(), 500u);
}

TEST(EditorCommands, ExportWritesFramesUpToAndIncludingTheEndBeat) {
    // End beat 64 at 120 bpm: frames 0 to 1920, the last one exactly at beat 64.
    int frames = 0;
    // At 120 bpm a beat takes 30 frames, so beat 64 falls on frame 1920, and counting frame 0
    // makes 1921. The end test must therefore still be false at exactly 64.
    for (int index = 0; !exportFinished(exportFrameBeat(index, 120.0f), 64.0f); ++index) ++frames;
    EXPECT_EQ(frames, 1921);
    // Compared exactly on purpose: if rounding put this frame slightly above 64, the export would
    // end one frame early.
    EXPECT_EQ(exportFrameBeat(1920, 120.0f), 64.0f);
    EXPECT_FLOAT_EQ(exportFrameBeat(30, 120.0f), 1.0f);
    EXPECT_EQ(exportFramePath(42), std::string("render") + platform::pathSeparator() + "00042.png");
}

// One second of a key moves the camera as far at any frame rate: half the scene's size.
TEST(EditorCommands, FreeCameraMovesInUnitsPerSecondScaledToTheScene) {
    for (int framesPerSecond : {30, 60, 144, 500}) {
        FreeCamera camera;
        FlightKeys forward;
        forward.forward = true;
        // A scene of size 3 gives a speed of 1.5 units per second, and the steps add up to one
        // second whatever their number. The tolerance covers the rounding that gathers over up to
        // 500 additions.
        for (int i = 0; i < framesPerSecond; ++i) flyCamera(camera, forward, 1.0f / framesPerSecond, flightSpeed(3.0f));
        EXPECT_NEAR(camera.position.z, 1.5f, 1e-3) << framesPerSecond << " frames per second";
        EXPECT_NEAR(camera.position.x, 0.0f, 1e-6);
    }
    EXPECT_EQ(flightSpeed(40.0f), 20.0f);
    EXPECT_EQ(flightSpeed(0.0f), DefaultFlightSpeed) << "a scene without models";

    FreeCamera camera;
    FlightKeys turnAndStrafe;
    turnAndStrafe.turnLeft = true;
    turnAndStrafe.fast = true;  // ten times as far, turning as fast as ever
    turnAndStrafe.left = true;
    // The strafe covers 0.1 s * speed 1 * 10 = 1 unit. The expected position is that unit rotated
    // by the new yaw, so the turn has to be applied before the move, and the fast key must not
    // multiply the turn.
    flyCamera(camera, turnAndStrafe, 0.1f, 1.0f);
    const float yaw = FlightTurnPerSecond * 0.1f;
    EXPECT_NEAR(camera.rotation.y, yaw, 1e-6);
    EXPECT_NEAR(camera.position.x, std::cos(-yaw), 1e-4);
    EXPECT_NEAR(camera.position.z, std::sin(-yaw), 1e-4);

    FlightKeys upAndDown;
    upAndDown.up = true;
    // Five seconds in one step are cut to MaxFlightStep; at speed 1 the distance equals that time.
    flyCamera(camera, upAndDown, 5.0f, 1.0f);
    EXPECT_NEAR(camera.position.y, MaxFlightStep, 1e-6) << "a stalled frame moves one short step";

    FlightKeys reset;
    reset.reset = true;
    flyCamera(camera, reset, 0.01f, 1.0f);
    EXPECT_EQ(camera.position, glm::vec3(0.0f));
    EXPECT_EQ(camera.rotation, glm::vec3(0.0f));
}

TEST(EditorCommands, MouseLookIgnoresItsFirstFrameAndJumps) {
    MouseLook look;
    FreeCamera camera;
    startMouseLook(look);
    // Positions are cut to whole pixels before they are subtracted: 410 - 400 gives 10, although
    // the raw difference is 10.2. Each pixel turns the camera by 0.02 against the mouse's
    // direction, hence -0.2 and +0.1.
    mouseLookStep(look, camera, 400.7f, 300.2f);
    EXPECT_EQ(camera.rotation, glm::vec3(0.0f)) << "the first delta counts as 0";
    mouseLookStep(look, camera, 410.9f, 295.0f);  // dx 10, dy -5
    EXPECT_NEAR(camera.rotation.y, -0.2f, 1e-6);
    EXPECT_NEAR(camera.rotation.x, 0.1f, 1e-6);
    // The axes are judged separately: the sideways jump is dropped, while the one pixel down still
    // turns the pitch from 0.1 to 0.08.
    mouseLookStep(look, camera, 600.0f, 296.0f);  // a jump of 190 counts as 0
    EXPECT_NEAR(camera.rotation.y, -0.2f, 1e-6);
    EXPECT_NEAR(camera.rotation.x, 0.08f, 1e-6);
    stopMouseLook(look);
    EXPECT_FALSE(look.active);
    // The remembered position is put far off the screen, so its distance to a real one, such as
    // 10400 to x 400, exceeds the jump ignored above.
    EXPECT_EQ(look.lastMouseX, -10000);
}

}  // namespace
}  // namespace velloran

namespace velloran {
namespace {

TEST(EditorCommands, CtrlShiftZRedoesAndLeavesTheWindowTogglesAlone) {
    EXPECT_EQ(ctrlShiftCommand(SDLK_z), CtrlCommand::Redo);
    EXPECT_EQ(ctrlShiftCommand(SDLK_y), CtrlCommand::None) << "Ctrl+Shift+Y arranges the windows";
    EXPECT_EQ(ctrlShiftCommand(0), CtrlCommand::None);
}

TEST(EditorCommands, LeavingAProjectAsksOnlyOverUnsavedChanges) {
    struct Case {
        const char* name;
        bool unsaved;
        std::optional<LeaveAnswer> answer;  // none: no question expected
        bool savedAll;                      // after a Save answer
        LeaveAction carriedOut;             // what happens in the end
    } cases[] = {
        {"nothing unsaved quits at once", false, std::nullopt, false, LeaveAction::Quit},
        {"save that worked", true, LeaveAnswer::Save, true, LeaveAction::Quit},
        {"save that failed", true, LeaveAnswer::Save, false, LeaveAction::None},
        {"quit without saving", true, LeaveAnswer::DontSave, false, LeaveAction::Quit},
        {"cancel", true, LeaveAnswer::Cancel, false, LeaveAction::None},
    };
    for (const Case& c : cases) {
        LeaveQuestion question;
        // With nothing unsaved the action comes straight back to be carried out. Otherwise the
        // result is None and the action waits in the question until it is answered.
        const LeaveAction now = requestLeave(question, LeaveAction::Quit, c.unsaved);
        if (!c.answer) {
            EXPECT_EQ(now, c.carriedOut) << c.name;
            EXPECT_EQ(question.pending, LeaveAction::None) << c.name;
            continue;
        }
        EXPECT_EQ(now, LeaveAction::None) << c.name;
        EXPECT_EQ(question.pending, LeaveAction::Quit) << c.name;
        // Every answer clears the pending action, including Cancel and a failed save, so leaving
        // must be requested anew. Whether saving worked matters for the Save answer; DontSave goes
        // ahead with false here.
        EXPECT_EQ(answerLeave(question, *c.answer, c.savedAll), c.carriedOut) << c.name;
        EXPECT_EQ(question.pending, LeaveAction::None) << c.name << ": the question is answered";
    }
    LeaveQuestion question;
    requestLeave(question, LeaveAction::LoadBinary, true);
    // The answer returns the action that was asked for, not a fixed Quit.
    EXPECT_EQ(answerLeave(question, LeaveAnswer::DontSave, false), LeaveAction::LoadBinary);
}

// The window table is the enum's order, and the View menu lists every window once.
TEST(EditorCommands, TheWindowTableFollowsTheEnumAndTheViewMenuListsEveryWindow) {
    // One counter per window, indexed by the enum value: a window missing from the menu stays at 0
    // and one listed twice reaches 2.
    std::vector<int> listed(ToolWindowCount, 0);
    for (ToolWindow id : viewMenuOrder()) ++listed[static_cast<std::size_t>(id)];
    for (int i = 0; i < ToolWindowCount; ++i) {
        const ToolWindowInfo& row = toolWindows()[static_cast<std::size_t>(i)];
        EXPECT_EQ(static_cast<int>(row.id), i) << row.title;
        // Comparing addresses shows that the lookup returns the table's own row and not a copy.
        EXPECT_EQ(&toolWindow(row.id), &row) << row.title;
        EXPECT_EQ(listed[static_cast<std::size_t>(i)], 1) << row.title;
    }
}

}  // namespace
}  // namespace velloran
