/*
 * Drives FrameControl and Transport by hand: a test sets the fake tick counter, begins a frame,
 * sends key presses and releases, then reads the beat, the quit flag and the editor flags from the
 * ShellState both objects share. The order matters, because beginFrame works out the beat that the
 * keys start from and clears the keys handed to the editor. Three tests beside these cover SDL's
 * background event, the timed status line and the exit on a fatal error.
 */
#include <SDL_events.h>
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "app/FrameControl.h"
#include "platform/ShellState.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransportFakes.h"
#include "timeline/Event.h"

using namespace velloran;

namespace {

// One running player: 120 bpm, no offset, so a beat is 500 ms; the demo ends at beat 8.
struct Frames : ::testing::Test {
    // Members are built in declaration order, so shell, ticks and music must stay above transport,
    // and transport above frames, which is constructed from it.
    ShellState shell;
    test::FakeTicks ticks;
    test::FakeMusic music;
    Tempo tempo;
    Transport transport{shell, ticks, music};
    FrameControl frames{shell, transport};
    Frames() {
        tempo.bpm = 120.0f;
        tempo.beatOffset = 0.0f;
        tempo.endBeat = 8.0f;
        // Transport gets the address, so a test can change tempo.endBeat or tempo.paused later and
        // the next frame follows the new value.
        transport.setTempo(&tempo);
        transport.restartClock();
    }
    float frameAt(uint32_t ms) {
        ticks.now = ms;
        return frames.beginFrame();
    }
};

}  // namespace

TEST_F(Frames, TheDemoEndsOncePastItsEndBeat) {
    // 4000 / 500 is exactly beat 8, which still belongs to the demo; 4001 ms is beat 8.002, past
    // the end.
    frameAt(4000);
    EXPECT_FALSE(shell.quitRequested);
    frameAt(4001);
    EXPECT_TRUE(shell.quitRequested);
}

TEST_F(Frames, BeatsOf10000AndMoreNeverEndTheDemo) {
    tempo.endBeat = 9000.0f;
    frameAt(5000000);  // beat 10000
    EXPECT_FALSE(shell.quitRequested);
    frameAt(4999000);  // beat 9998
    EXPECT_TRUE(shell.quitRequested);
}

TEST_F(Frames, OpeningTheEditorOnceDisablesTheEndAndEscape) {
    frameAt(100);
    frames.keyReleased(SDLK_t, KMOD_LCTRL);
    EXPECT_TRUE(shell.editorVisible);
    frames.keyReleased(SDLK_t, KMOD_LCTRL);
    EXPECT_FALSE(shell.editorVisible);
    EXPECT_TRUE(shell.editorOpened);

    frames.keyReleased(SDLK_ESCAPE, KMOD_NONE);
    frameAt(60000);
    EXPECT_FALSE(shell.quitRequested);
}

TEST_F(Frames, EscapeEndsThePlayerBeforeTheEditorWasOpened) {
    frameAt(100);
    frames.keyReleased(SDLK_ESCAPE, KMOD_NONE);
    EXPECT_TRUE(shell.quitRequested);
}

TEST_F(Frames, TwoReleasesInOneFrameHandTheLastToTheEditorAndANewFrameClearsThem) {
    frameAt(100);
    frames.keyReleased(SDLK_s, KMOD_LCTRL);
    frames.keyReleased(SDLK_l, KMOD_LCTRL);
    frames.keyReleased(SDLK_g, KMOD_LCTRL | KMOD_LSHIFT);
    EXPECT_EQ(frames.ctrlKey(), SDLK_l);
    EXPECT_EQ(frames.ctrlShiftKey(), SDLK_g);
    frameAt(120);
    EXPECT_EQ(frames.ctrlKey(), 0);
    EXPECT_EQ(frames.ctrlShiftKey(), 0);
}

TEST_F(Frames, KeysInOneFrameSeeFromWhereTheEarlierOnesMovedTheBeat) {
    frameAt(2750);  // beat 5.5
    frames.keyReleased(SDLK_RIGHT, KMOD_LCTRL);
    // The first release goes from 5.5 to 6 and the second from 6 to 8; had both started from the
    // frame's 5.5, the beat would end at 6.
    frames.keyReleased(SDLK_RIGHT, KMOD_LCTRL);
    EXPECT_FLOAT_EQ(shell.currentBeat, 8.0f);
}

TEST(QuitWatch, OnlyGoingToTheBackgroundRequestsQuit) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    EXPECT_EQ(quitWatch(nullptr, &event), 1);
    // The global shell() and not the fixture's member, so this check relies on no earlier test in
    // the process having requested quit.
    EXPECT_FALSE(shell().quitRequested);
    event.type = SDL_APP_WILLENTERBACKGROUND;
    EXPECT_EQ(quitWatch(nullptr, &event), 1);
    EXPECT_TRUE(shell().quitRequested);
}

TEST(Status, ShownFor2000Milliseconds) {
    setStatus("Saved content.dat", 1000);
    EXPECT_EQ(currentStatus(1000), "Saved content.dat");
    EXPECT_EQ(currentStatus(2999), "Saved content.dat");
    EXPECT_EQ(currentStatus(3000), "");
    // From 0xFFFFFFF0 to 100 is 16 + 100 = 116 ms in unsigned 32-bit arithmetic, well under 2000.
    setStatus("wrapped", 0xFFFFFFF0u);
    EXPECT_EQ(currentStatus(100), "wrapped");  // tick counter wrapped
}

TEST(FatalErrorDeathTest, WritesCrashTxtAndExitsWith1) {
    test::ScratchDir dir;
    test::WorkingDirectory cd(dir.path());
    // EXPECT_EXIT runs the call in a child process and matches its stderr, so the test itself
    // survives the exit. The changed working directory is what puts crash.txt into the scratch
    // directory, where it is read afterwards.
    EXPECT_EXIT(fatalError("File not found: resources/missing.png"), ::testing::ExitedWithCode(1),
                "Velloran stopped: File not found: resources/missing.png");
    EXPECT_EQ(test::readFile(dir.file("crash.txt")), "Fatal error: File not found: resources/missing.png\nExiting.");
}

TEST_F(Frames, AFocusedTextFieldKeepsItsKeysFromTheShortcuts) {
    shell.editorVisible = shell.editorOpened = true;
    frameAt(2750);  // beat 5.5
    shell.textFocus = TextFocus::Block;
    // The press gives Ctrl+Left to the field, so its release must not move the beat; without the
    // focus it would seek from 5.5 to 2.
    frames.keyPressed(SDLK_LEFT, KMOD_LCTRL);
    EXPECT_TRUE(frames.keyboardNavigationPaused());
    frames.keyReleased(SDLK_LEFT, KMOD_LCTRL);
    frames.keyPressed(SDLK_HOME, KMOD_LCTRL);
    frames.keyReleased(SDLK_HOME, KMOD_LCTRL);
    EXPECT_FLOAT_EQ(shell.currentBeat, 5.5f) << "word move and start of text only";
    EXPECT_FALSE(frames.keyboardNavigationPaused());

    frames.keyPressed(SDLK_s, KMOD_LCTRL);
    frames.keyReleased(SDLK_s, KMOD_LCTRL);
    EXPECT_EQ(frames.ctrlKey(), SDLK_s) << "Ctrl+S saves while typing";

    // The owner is decided when the key goes down: a field that lost the keyboard meanwhile
    // still keeps its key, and a hidden editor has no field at all.
    frames.keyPressed(SDLK_RIGHT, KMOD_LCTRL);
    shell.textFocus = TextFocus::None;
    frames.keyReleased(SDLK_RIGHT, KMOD_LCTRL);
    EXPECT_FLOAT_EQ(shell.currentBeat, 5.5f);
    shell.textFocus = TextFocus::Block;
    shell.editorVisible = false;
    frames.keyPressed(SDLK_RIGHT, KMOD_LCTRL);
    frames.keyReleased(SDLK_RIGHT, KMOD_LCTRL);
    EXPECT_FLOAT_EQ(shell.currentBeat, 6.0f);
}

TEST_F(Frames, AShortcutsKeyKeepsTheUiNavigationOutUntilReleased) {
    shell.editorVisible = shell.editorOpened = true;
    frameAt(100);
    EXPECT_FALSE(frames.keyboardNavigationPaused());
    frames.keyPressed(SDLK_LCTRL, KMOD_LCTRL);
    EXPECT_FALSE(frames.keyboardNavigationPaused()) << "Ctrl alone: Ctrl+Tab still switches windows";
    frames.keyPressed(SDLK_SPACE, KMOD_LCTRL);
    EXPECT_TRUE(frames.keyboardNavigationPaused());
    // Ctrl let go first: the still-held Space stays the shortcut's, repeats included.
    frames.keyReleased(SDLK_LCTRL, KMOD_NONE);
    frames.keyPressed(SDLK_SPACE, KMOD_NONE);
    EXPECT_TRUE(frames.keyboardNavigationPaused());
    frames.keyReleased(SDLK_SPACE, KMOD_NONE);
    EXPECT_FALSE(frames.keyboardNavigationPaused());

    frames.keyPressed(SDLK_TAB, KMOD_NONE);
    frames.keyPressed(SDLK_DOWN, KMOD_NONE);
    EXPECT_FALSE(frames.keyboardNavigationPaused()) << "Tab and the arrows are the UI's";
}

// Once the editor was opened, playing past the end beat loops to the loop event or the cue
// point, or stops at the end beat; the player ends there as before.
TEST_F(Frames, TheEditorsPlaybackLoopsOrStopsAtTheEndBeat) {
    // What counts is where a loop event starts: 2 lies before the end beat of 8 and wins over the
    // cue, 9 lies past it, so the cue is used instead.
    Event loop("loop", static_cast<Effect*>(nullptr), 2.0f, 12.0f);
    Event late("late", static_cast<Effect*>(nullptr), 9.0f, 12.0f);
    struct Case {
        const char* name;
        Event* loopEvent;
        float cue;
        float beatAfter;
        bool pausedAfter;
    };
    const Case cases[] = {
        {"nothing set: stops at the end", nullptr, 0.0f, 8.0f, true},
        {"a cue point: back to it", nullptr, 3.0f, 3.0f, false},
        {"a cue past the end: stops", nullptr, 9.0f, 8.0f, true},
        {"a loop event: back to its start", &loop, 3.0f, 2.0f, false},
        {"a loop event past the end: the cue", &late, 3.0f, 3.0f, false},
    };
    shell.editorOpened = true;
    for (const Case& c : cases) {
        shell.loopEvent = c.loopEvent;
        shell.cueBeat = c.cue;
        // A case that stops leaves the tempo paused, so pause and position are both reset before
        // the next one.
        tempo.paused = false;
        transport.seekToBeat(0.0f);
        EXPECT_EQ(frameAt(ticks.now + 3000), 6.0f) << c.name << ": carries on before the end";
        // 3000 + 1100 ms is beat 8.2, and the frame that finds this must already return the new
        // beat.
        EXPECT_EQ(frameAt(ticks.now + 1100), c.beatAfter) << c.name;
        EXPECT_EQ(tempo.paused, c.pausedAfter) << c.name;
        EXPECT_EQ(shell.currentBeat, c.beatAfter) << c.name;
        if (!c.pausedAfter) EXPECT_NEAR(frameAt(ticks.now + 500), c.beatAfter + 1.0f, 0.01f) << c.name << ": plays on";
    }
    // The last case left the address of the local `late` in shell, which outlives this test body.
    shell.loopEvent = nullptr;
    EXPECT_FALSE(shell.quitRequested);

    // Paused past the end (sought there by hand), nothing moves.
    tempo.paused = true;
    // The cue is still 3 from the last case, so a jump back to it would show here, as would the 2
    // beats that 1000 ms add when playing.
    transport.seekToBeat(20.0f);
    EXPECT_EQ(frameAt(ticks.now + 1000), 20.0f);
}
