// The timeline driven through UI frames as a person uses it: the ruler at three zooms, zooming
// about the mouse, scrubbing, snapped and free drags, selecting with clicks and a rectangle,
// moving and deleting a selection, Fit and the F key, and the waveform kept inside the rows.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_scancode.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "editor/EditorState.h"
#include "editor/TimelineView.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "session/Transport.h"
#include "tests/support/TransportFakes.h"
#include "tests/support/UiHarness.h"
#include "tests/support/WavFile.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {
namespace {

// Plays timeline gestures through whole UI frames and checks what they leave in the demo's events,
// the shell's beat, the fake music and the edit history. One draw callback puts a text line, an
// input field and the timeline into a 1280 by 720 window. Tests turn beats and rows into screen
// points through the placement of the last drawn frame, so after adding events or changing the
// view a frame has to run before a point is asked for. The editor and shell states are shared
// objects that outlive the fixture, while the events they point to belong to it, so setup and
// teardown detach them around each test.
constexpr const char* Title = "Velloran";

class TimelineUi : public ::testing::Test {
protected:
    void SetUp() override {
        EditorState& state = editorState();
        state.history.reset(demo);
        // The edits the timeline makes reach the history through this raw pointer. The undo counts
        // and labels checked below depend on it.
        setProjectEditRecorder(&state.history);
        // The editor state holds raw event pointers, such as the selection and the Event Manager's
        // selectedEvent. The listener passes on each reported object so that they can be dropped.
        setProjectEditListener([](ObjectKind kind, const void* object) { forgetObject(editorState(), kind, object); });
        // The tests count on 64 beats: it is the scale they pass to visibleRange, and the span a
        // view with viewBeats 0 shows.
        demo.tempo.endBeat = 64;
        demo.tempo.paused = false;
        // The transport works on the demo's own tempo, which is why the scrub test can read
        // demo.tempo.paused to see whether it holds the sound.
        transport.setTempo(&demo.tempo);
        shell().currentBeat = 0;
        shell().cueBeat = 0;
        shell().loopEvent = nullptr;
        ui.setDraw([this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 720));
            ImGui::Begin(Title);
            ImGui::TextUnformatted("Transport row");
            // The field is there to take the keyboard away from the timeline. Tests focus it by
            // clicking one line height below the centre of the "Transport row" text, so the two
            // must stay next to each other in this order.
            ImGui::InputText("##field", field, sizeof field);
            drawTimeline(editorState(), demo, transport);
            ImGui::End();
        });
        // Gives placed() a drawn frame to report before a test asks for its first point. Dear
        // ImGui settles some sizes from the frame before, hence the second one.
        ui.frames(2);
    }
    // The shell outlives the fixture, and loopEvent may point at an event of this demo: undoing a
    // delete puts it back. It is cleared here, before the demo and its events are destroyed.
    void TearDown() override {
        setProjectEditRecorder(nullptr);
        setProjectEditListener({});
        shell().loopEvent = nullptr;
        ui.setModifiers(false, false, false);
    }

    // The vector holds owning pointers, so the returned reference stays valid when later calls
    // make the vector grow. It ends when the event itself is destroyed.
    Event& addEvent(const char* name, float start, float end) {
        demo.events.push_back(std::make_unique<Event>(name, static_cast<Effect*>(nullptr), start, end));
        return *demo.events.back();
    }
    TimelineViewState& view() { return editorState().timelineView; }
    EventSelection& selection() { return editorState().timelineSelection; }
    const TimelinePlacement& placed() { return lastTimelinePlacement(editorState()); }

    // Screen points of the view as the last frame drew it: the bar of the row-th visible event
    // at a beat, the empty rows, the ruler.
    ImVec2 onRow(int row, float beat) {
        // Rows count visible events only. The point lies 6 pixels below the top of the row, where
        // a click still picks the event if the beat is inside its bar. The tests that drag a bar
        // aim 3 pixels higher.
        return ImVec2(placed().geometry.xOfBeat(beat), placed().rowsTop + row * placed().lineHeight + 6.0f);
    }
    ImVec2 onRuler(float beat) {
        return ImVec2(placed().geometry.xOfBeat(beat), 0.5f * (placed().rulerTop + placed().rulerBottom));
    }
    // Turns a length in beats into pixels at the current zoom. With all 64 beats shown, one beat
    // is a 64th of the scale's width; with 8 shown it is eight times that.
    float pixelsOf(float beats) { return beats * placed().geometry.width / placed().geometry.beatsShown(); }

    // The pointer and the modifiers get a frame of their own first, so the UI knows what is
    // hovered and held when the wheel turns. The wheel amount is written straight into the IO
    // state and used up by the next frame, so one call is one turn. The last frame releases the
    // modifiers before any further input.
    void wheel(ImVec2 at, float steps, bool ctrl, bool shift) {
        ui.moveMouse(at);
        ui.setModifiers(ctrl, shift);
        ui.frame();
        ImGui::SetCurrentContext(ui.context());
        ImGui::GetIO().MouseWheel = steps;
        ui.frame();
        ui.setModifiers(false, false);
        ui.frame();
    }

    Demo demo;
    test::FakeTicks ticks;
    test::FakeMusic music;
    // Holds on to ticks and music, so both have to be declared before it.
    Transport transport{shell(), ticks, music};
    char field[64] = "";
    // Declared last and so destroyed first: its draw callback captures the fixture and uses demo,
    // transport and field.
    test::UiHarness ui{ImVec2(1280, 720)};
};

TEST_F(TimelineUi, TheRulerLabelsBeatsAtASpacingThatFitsEachZoom) {
    struct Case {
        const char* name;
        float viewStart, viewBeats;
        std::vector<const char*> shown, notShown;
    };
    // A viewBeats of 0 means the whole span. The labels that must be missing are of two kinds:
    // beats between two labels, such as 62 and 30 when every fourth beat is labelled, and beats
    // outside the view, such as 12 and 26 when 16 to 24 is shown.
    const Case cases[] = {
        {"whole span: every fourth beat", 0, 0, {"0", "4", "28", "60"}, {"62", "30"}},
        {"8 beats: every half beat", 16, 8, {"16.5", "19", "23.5"}, {"16.25", "12", "26"}},
        {"1 beat: every eighth", 20, 1, {"20.125", "20.5", "20.875"}, {"16", "22"}},
    };
    for (const Case& c : cases) {
        view().viewStart = c.viewStart;
        view().viewBeats = c.viewBeats;
        ui.frames(2);
        for (const char* label : c.shown) EXPECT_TRUE(ui.findText(label, Title)) << c.name << ": " << label;
        for (const char* label : c.notShown) {
            const auto found = ui.findText(label, Title);
            // A partial match is the footer's "%.2f" labels of the whole span, not the ruler.
            EXPECT_TRUE(!found || found->Min.y > placed().rulerBottom) << c.name << ": " << label;
        }
    }
}

TEST_F(TimelineUi, CtrlWheelZoomsAboutTheBeatUnderTheMouseAndFitShowsItAllAgain) {
    addEvent("intro", 0, 16);
    ui.frames(2);
    const ImVec2 at(std::floor(placed().geometry.xOfBeat(40)), placed().rowsTop + 100);  // the UI takes whole pixels
    // The beat is read back from the whole pixel instead of being taken as 40. With 64 beats
    // inside 1280 pixels, a pixel is worth at least 0.05 beat, which is more than the 0.01 allowed
    // below.
    const float before = placed().geometry.beatOfX(at.x);
    wheel(at, 3, true, false);

    EXPECT_LT(visibleRange(view(), 64).beats, 40.0f) << "zoomed in";
    EXPECT_NEAR(placed().geometry.beatOfX(at.x), before, 0.01f);

    // Scrolling needs the zoomed view from the step before: a view of the whole span has nowhere
    // to go.
    const float start = visibleRange(view(), 64).start;
    wheel(at, -1, false, true);
    EXPECT_GT(visibleRange(view(), 64).start, start) << "Shift+wheel scrolls right";

    // F over the timeline fits, but not while a text field has the keyboard: it types there.
    const ImVec2 label = ui.textCentre("Transport row", Title);
    ui.click(ImVec2(label.x, label.y + placed().lineHeight));
    // The pointer goes back over the timeline, so the field's hold on the keyboard is the only
    // thing left that can keep F from fitting the view.
    ui.moveMouse(at);
    ui.pressKey(SDL_SCANCODE_F);
    // Fitting stores 0 for the whole span, so any value above 0 means the view is still zoomed in.
    EXPECT_GT(view().viewBeats, 0.0f) << "F went to the text field";
    ui.click(at);  // the empty rows take the focus from the field
    ui.pressKey(SDL_SCANCODE_F);
    EXPECT_EQ(visibleRange(view(), 64).beats, 64.0f);

    // Zooms in again, since the view already shows everything and the Fit button would have
    // nothing to change.
    wheel(at, 2, true, false);
    ui.clickText("Fit", Title);
    EXPECT_EQ(visibleRange(view(), 64).beats, 64.0f);
}

TEST_F(TimelineUi, ScrubbingOnTheRulerMovesThePlayheadWhileDraggingAndPlaysOnFromThereOnRelease) {
    ui.frames(2);
    ui.moveMouse(onRuler(8));
    ui.mouseDown();
    // The tolerance covers the pointer landing on whole pixels, which are worth more than 0.05
    // beat each at this zoom.
    EXPECT_NEAR(shell().currentBeat, 8.0f, 0.1f);
    EXPECT_TRUE(demo.tempo.paused) << "the sound holds while scrubbing";
    for (float beat : {12.0f, 20.0f, 30.0f}) {
        ui.moveMouse(onRuler(beat));
        EXPECT_NEAR(shell().currentBeat, beat, 0.1f) << "the playhead follows the mouse";
    }
    EXPECT_TRUE(music.positions.empty()) << "the music is set once, on release";
    ui.mouseUp();
    EXPECT_FALSE(demo.tempo.paused);
    ASSERT_EQ(music.positions.size(), 1u);
    EXPECT_NEAR(shell().currentBeat, 30.0f, 0.1f);
    // Worked out from the playhead's own beat and not from 30, because of the same pixel rounding.
    // At exactly beat 30 it would be 30.5 * 60 / 130, about 14.077 seconds.
    EXPECT_NEAR(music.positions[0], (shell().currentBeat + 0.5) * 60.0 / 130.0, 0.002);
    // The tempo was running before the press, so the release has to start the music again, and
    // only once.
    EXPECT_EQ(music.resumes, 1);
}

TEST_F(TimelineUi, DragsSnapToTheChoiceAndAltPlacesFreely) {
    Event& event = addEvent("hit", 16, 20);
    view().viewStart = 12;  // about 80 pixels a beat
    view().viewBeats = 16;
    ui.frames(2);
    struct Case {
        SnapChoice snap;
        bool alt;
        float startAfter;  // the bar dragged right by 2.3 beats
    };
    // The drag asks for 16 + 2.3 = 18.3, which is cut down to the grid and not rounded to the
    // nearest step: 18 for beats and halves, 18.25 for quarters. For eighths it is 18.25 too, as
    // the next one, 18.375, is already past the mouse. Alt makes the whole-beat choice behave like
    // Off.
    const Case cases[] = {
        {SnapChoice::Beat, false, 18.0f},    {SnapChoice::Half, false, 18.0f}, {SnapChoice::Quarter, false, 18.25f},
        {SnapChoice::Eighth, false, 18.25f}, {SnapChoice::Off, false, 18.3f},  {SnapChoice::Beat, true, 18.3f},
    };
    for (const Case& c : cases) {
        // The previous case has moved the event, and each expected value counts from a bar of 16
        // to 20.
        event.startBeat = 16;
        event.endBeat = 20;
        view().snap = c.snap;
        ui.frames(2);
        ui.setModifiers(false, false, c.alt);
        // Beat 17 is inside the bar and well away from its ends, so the drag takes hold of the
        // whole bar and not of a handle.
        const ImVec2 from = onRow(0, 17);
        ui.drag(ImVec2(from.x, from.y - 3), ImVec2(from.x + pixelsOf(2.3f), from.y - 3), 8);
        ui.setModifiers(false, false, false);
        const char* label = c.alt ? "Alt" : snapLabel(c.snap);
        if (c.snap == SnapChoice::Off || c.alt) {
            EXPECT_NEAR(event.startBeat, c.startAfter, 0.02f) << label;
            // Snapping a beat that is on the grid gives the same beat back. Wholes, halves and
            // quarters are all multiples of an eighth, so this one comparison rules out every
            // choice.
            EXPECT_NE(event.startBeat, snapBeat(event.startBeat, 0.125f)) << label << ": not on any grid";
        } else {
            EXPECT_EQ(event.startBeat, c.startAfter) << label;
        }
        // Snapping applies to the move as a whole. If each end were snapped separately, the length
        // could change.
        EXPECT_EQ(event.endBeat - event.startBeat, 4.0f) << label;
    }
}

TEST_F(TimelineUi, ASelectionMovesTogetherAsOneHistoryEntry) {
    Event& a = addEvent("a", 4, 8);
    Event& b = addEvent("b", 20, 24);
    Event& c = addEvent("c", 40, 44);
    ui.frames(2);
    ui.click(onRow(0, 6));
    EXPECT_EQ(editorState().eventManager.selectedEvent, &a) << "the Event Manager follows";
    // Ctrl makes the click add to the selection. A plain click on the unselected b would replace
    // a.
    ui.setModifiers(true, false);
    ui.click(onRow(1, 22));
    ui.setModifiers(false, false);
    EXPECT_EQ(selection(), (EventSelection{&a, &b}));

    const ImVec2 from = onRow(0, 6);
    // The held event a would start at 4 + 5.5 = 9.5, which is cut to 9. That is a move of 5 beats,
    // and b takes the same 5, from 20 to 25.
    ui.drag(ImVec2(from.x, from.y - 3), ImVec2(from.x + pixelsOf(5.5f), from.y - 3), 10);
    EXPECT_EQ(a.startBeat, 9.0f);
    EXPECT_EQ(a.endBeat, 13.0f);
    EXPECT_EQ(b.startBeat, 25.0f);
    EXPECT_EQ(b.endBeat, 29.0f);
    EXPECT_EQ(c.startBeat, 40.0f) << "not selected";
    // The drag changes the events over several frames, but they must reach the history as one
    // entry, so that a single undo takes both events back.
    EXPECT_EQ(editorState().history.undoCount(), 1u);
    EXPECT_EQ(editorState().history.undoLabel(), "Move 2 events");

    ASSERT_TRUE(editorState().history.undo(demo));
    EXPECT_EQ(a.startBeat, 4.0f);
    EXPECT_EQ(b.startBeat, 20.0f);
}

// The wheel scrolls the dragged row out of view before the mouse is released: the move is still
// one entry of the history, and the drag is over.
TEST_F(TimelineUi, ADragEndedAfterItsRowScrolledAwayIsOneHistoryEntry) {
    Event& first = addEvent("first", 4, 8);
    // A hundred more rows are far taller than the window, so the first one can be scrolled out of
    // sight.
    for (int i = 0; i < 100; ++i) addEvent(("row" + std::to_string(i)).c_str(), 2, 6);
    ui.frames(2);
    const ImVec2 from = onRow(0, 6);
    // The steps are played one by one because the button has to stay down while the wheel turns
    // further on.
    ui.moveMouse(ImVec2(from.x, from.y - 3));
    ui.frame();
    ui.mouseDown();
    ui.frame();
    for (int step = 1; step <= 5; ++step) {
        ui.moveMouse(ImVec2(from.x + pixelsOf(3.0f) * static_cast<float>(step) / 5.0f, from.y - 3));
        ui.frame();
    }
    // The scrolling below proves something only if a drag has really begun and changed the event.
    ASSERT_GT(first.startBeat, 4.0f) << "dragged right";
    for (int notch = 0; notch < 20; ++notch) {
        ImGui::SetCurrentContext(ui.context());
        ImGui::GetIO().MouseWheel = -3;
        ui.frame();
    }
    // The release has to come while the row is out of view, as that is the case under test.
    ASSERT_FALSE(ui.findText("first", Title)) << "the dragged row is still in view";
    ui.mouseUp();
    ui.frames(2);
    EXPECT_FALSE(editorState().timelineDrag.active) << "the release ended the drag";
    EXPECT_EQ(editorState().history.undoCount(), 1u);
    ASSERT_TRUE(editorState().history.undo(demo));
    EXPECT_EQ(first.startBeat, 4.0f);
    EXPECT_EQ(first.endBeat, 8.0f);
}

TEST_F(TimelineUi, ARectangleOnTheEmptyRowsSelectsTheBarsItTouches) {
    Event& a = addEvent("a", 8, 12);
    Event& b = addEvent("b", 10, 20);
    Event& c = addEvent("c", 40, 56);
    ui.frames(2);
    // From beat 2 on a's line to beat 14 on b's: a and b, not c.
    ui.drag(onRow(0, 2), onRow(1, 14), 6);
    EXPECT_EQ(selection(), (EventSelection{&a, &b}));
    EXPECT_NEAR(shell().currentBeat, 2.0f, 0.5f) << "the press seeks, as a click there does";

    // The rectangle starts at beat 30, left of c, and ends at 45, inside its 40 to 56. With Ctrl
    // held, a and b stay selected although it does not touch them.
    ui.setModifiers(true, false);
    ui.drag(onRow(2, 30), onRow(2, 45), 6);
    ui.setModifiers(false, false);
    EXPECT_EQ(selection(), (EventSelection{&a, &b, &c})) << "Ctrl adds";

    // Beat 60 lies past c's end at 56. The part of a row beside its bar counts as empty.
    ui.click(onRow(2, 60));
    EXPECT_TRUE(selection().empty()) << "a click on the empty rows clears it";
}

TEST_F(TimelineUi, DeleteRemovesTheSelectionClearingItsReferencesAsOneEntry) {
    Event& a = addEvent("a", 4, 8);
    Event& b = addEvent("b", 20, 24);
    Event& c = addEvent("c", 40, 44);
    // Three kinds of reference point at events about to go: the group, the loop event and the
    // camera control event. The group also lists c, which must remain in it.
    demo.eventGroups.push_back(std::make_unique<EventGroup>("g", std::vector<Event*>{&a, &b, &c}));
    shell().loopEvent = &a;
    demo.cameraControlEvent = &b;
    ui.frames(2);
    ui.click(onRow(0, 6));
    ui.setModifiers(true, false);
    ui.click(onRow(1, 22));
    ui.setModifiers(false, false);

    // In a text field Delete edits the text, whatever is selected.
    const ImVec2 label = ui.textCentre("Transport row", Title);
    ui.click(ImVec2(label.x, label.y + placed().lineHeight));
    // The pointer rests over the timeline without pressing, which keeps the selection. Only the
    // focus in the field then stands between Delete and the events.
    ui.moveMouse(onRow(2, 30));
    ui.pressKey(SDL_SCANCODE_DELETE);
    ASSERT_EQ(demo.events.size(), 3u);

    ui.pressKey(SDL_SCANCODE_ESCAPE);  // the field lets go of the keyboard
    // Escape must free the keyboard without clearing the selection, or the next Delete would have
    // nothing to remove.
    ASSERT_EQ(selection().size(), 2u);
    ui.pressKey(SDL_SCANCODE_DELETE);
    ASSERT_EQ(demo.events.size(), 1u);
    EXPECT_EQ(demo.events[0].get(), &c);
    EXPECT_EQ(demo.eventGroups[0]->events, (std::vector<Event*>{&c}));
    EXPECT_EQ(shell().loopEvent, nullptr);
    EXPECT_EQ(demo.cameraControlEvent, nullptr);
    // The clicks had set this to one of the two deleted events.
    EXPECT_EQ(editorState().eventManager.selectedEvent, nullptr);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(editorState().history.undoCount(), 1u);
    EXPECT_EQ(editorState().history.undoLabel(), "Delete 2 events");

    ASSERT_TRUE(editorState().history.undo(demo));
    EXPECT_EQ(demo.events.size(), 3u);
    // Compares addresses: undo has to bring back the same event object, not an equal copy, for
    // references to it to hold again.
    EXPECT_EQ(shell().loopEvent, &a);
}

TEST_F(TimelineUi, TheViewIsKeptInTheUiSettingsFile) {
    // Settings handlers belong to the current context, so the harness's own has to be current
    // before registering, saving and loading.
    ImGui::SetCurrentContext(ui.context());
    registerTimelineSettings(editorState());
    view().viewStart = 24;
    view().viewBeats = 8;
    view().snap = SnapChoice::Quarter;
    view().plots.height = 120;
    const std::string saved = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(saved.find("[VelloranTimeline][View]"), std::string::npos) << saved;

    // Back to the defaults, so the values checked below can come only from the loaded text.
    view() = {};
    ImGui::LoadIniSettingsFromMemory(saved.c_str());
    EXPECT_EQ(view().viewStart, 24.0f);
    EXPECT_EQ(view().viewBeats, 8.0f);
    EXPECT_EQ(view().snap, SnapChoice::Quarter);
    EXPECT_EQ(view().plots.height, 120.0f);
}

// A click on the empty rows seeks to the beat under the pointer, wherever on the scale.
TEST_F(TimelineUi, AClickOnTheEmptyRowsSeeksTheBeatUnderThePointer) {
    // The UI library rounds the mouse down to whole pixels: within one pixel's worth of beats.
    const float pixel = 1.0f / pixelsOf(1.0f);
    for (float beat : {10.0f, 20.0f, 40.0f, 60.0f}) {
        ui.click(onRow(0, beat));
        EXPECT_NEAR(shell().currentBeat, beat, pixel) << "asked " << beat;
    }
    view().viewStart = 16;
    view().viewBeats = 8;
    ui.frames(2);
    ui.click(onRow(0, 21.5f));
    // The allowance is worked out again because the scale has changed: with 8 beats shown instead
    // of 64, a pixel is worth an eighth as much.
    EXPECT_NEAR(shell().currentBeat, 21.5f, 1.0f / pixelsOf(1.0f)) << "zoomed in";
}

// The wheel scrolls the rows under the ruler, which stays in view with its controls, and
// stops at the last row.
TEST_F(TimelineUi, TheRowsScrollUnderAFixedRulerAndStopAtTheirEnd) {
    // Event 50 is hidden and takes no row. The scroll range must therefore end after 99 rows, and
    // a row too many would show as a gap under the last one.
    for (int i = 0; i < 100; ++i) addEvent(("row" + std::to_string(i)).c_str(), 2, 6).visible = i != 50;
    ui.frames(2);
    const float rulerTop = placed().rulerTop;
    // A copy of the button's rectangle before any scrolling, to compare with where it is
    // afterwards.
    const ImRect fit = *ui.findText("Fit", Title);
    const float firstRowsTop = placed().rowsTop;
    // Dear ImGui puts a child window's own name after a slash in its full name, followed by an
    // underscore and its ID. The capital T matters: the waveform test finds the window around the
    // rows under the same word in lower case.
    ImGuiWindow* rows = nullptr;
    for (ImGuiWindow* w : ui.context()->Windows)
        if (std::string_view(w->Name).find("/Timeline_") != std::string_view::npos) rows = w;
    ASSERT_TRUE(rows);

    const ImVec2 overRows = rows->InnerClipRect.GetCenter();
    wheel(overRows, -1, false, false);
    EXPECT_LT(placed().rowsTop, firstRowsTop) << "one notch scrolls the rows";
    // Far more turns than 99 rows need, so the scroll must have stopped at its limit.
    for (int i = 0; i < 60; ++i) wheel(overRows, -3, false, false);

    EXPECT_EQ(placed().rulerTop, rulerTop) << "the ruler moved";
    const auto fitNow = ui.findText("Fit", Title);
    ASSERT_TRUE(fitNow) << "Fit scrolled away";
    EXPECT_EQ(fitNow->Min.y, fit.Min.y);
    EXPECT_TRUE(ui.findText("1 beat", Title)) << "the snap choice scrolled away";
    EXPECT_EQ(rows->Scroll.y, rows->ScrollMax.y);
    const auto last = ui.findText("row99", Title);
    ASSERT_TRUE(last) << "the last row is not in view";
    EXPECT_LE(last->Max.y, rows->InnerClipRect.Max.y + 0.5f);
    // Together with the check above, this puts the bottom of the last row within two line heights
    // of the visible bottom: neither cut off nor followed by blank space.
    EXPECT_GT(last->Max.y, rows->InnerClipRect.Max.y - 2 * placed().lineHeight) << "scrolled past the last row";
}

TEST_F(TimelineUi, TheWaveformStaysInsideTheRowsAfterScrolling) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    AudioSpec& format = shell().audioSpec;
    // The mixer may open with another format than the one asked for, so the shell is given the one
    // really in use.
    Mix_QuerySpec(&format.frequency, &format.format, &format.channels);
    const std::vector<uint8_t> wav = test::constantWav(4000);
    demo.music.data.assign(wav.begin(), wav.end());
    demo.tempo.endBeat = 8;
    // Eighty rows are taller than the window, so there is something to scroll.
    for (int i = 0; i < 80; ++i) addEvent("intro", 0, 4);

    // Scroll the rows down with the wheel, as far as they go.
    const ImVec2 over(640, 400);
    ui.moveMouse(over);
    ImGuiWindow* rows = nullptr;
    ImGuiWindow* outer = nullptr;
    // Serves as a marker for telling waveform vertices from the rest of the draw list, so it must
    // match the colour the timeline draws the waveform with. The context is made current first
    // because the colour comes from its style.
    const ImU32 waveColour = [&] {
        ImGui::SetCurrentContext(ui.context());
        return ImGui::GetColorU32(ImGuiCol_Text, 0.15f);
    }();
    // Counted afresh each frame, so after the loop it describes the last frame drawn, which is the
    // one whose clipping is checked.
    int waveVertices = 0;
    // Until both have happened: the decode may finish before the first wheel step has scrolled.
    for (int i = 0; i < 300 && (waveVertices == 0 || !rows || rows->Scroll.y == 0.0f); ++i) {
        ImGui::SetCurrentContext(ui.context());
        ImGui::GetIO().MouseWheel = -5;
        ui.frame();
        for (ImGuiWindow* w : ui.context()->Windows) {
            const std::string_view name = w->Name;
            if (name.find("/Timeline_") != std::string_view::npos) rows = w;
            else if (name.find("/timeline_") != std::string_view::npos) outer = w;
        }
        ASSERT_TRUE(rows && outer);
        waveVertices = 0;
        for (const ImDrawVert& v : rows->DrawList->VtxBuffer) waveVertices += v.col == waveColour;
        // Waits only while there is no waveform yet. With 300 turns of 10 milliseconds, the decode
        // gets about three seconds before the test gives up.
        if (waveVertices == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // still decoding
    }
    ASSERT_GT(waveVertices, 0) << "no waveform drawn";
    ASSERT_GT(rows->Scroll.y, 0.0f) << "the rows did not scroll";
    EXPECT_EQ(outer->Scroll.y, 0.0f) << "the ruler scrolled with them";

    // Every draw command holding waveform lines is clipped to what the timeline shows.
    const ImDrawList& list = *rows->DrawList;
    // A command covers ElemCount indices from IdxOffset on, and VtxOffset is added to each index
    // to reach its vertex. One vertex in the waveform's colour is enough to make its clip
    // rectangle count.
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        bool wave = false;
        for (unsigned i = 0; i < cmd.ElemCount && !wave; ++i)
            wave = list.VtxBuffer[list.IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].col == waveColour;
        if (!wave) continue;
        // A clip rectangle holds left, top, right and bottom in x, y, z and w, so y is compared
        // with the upper edge and w with the lower.
        EXPECT_GE(cmd.ClipRect.y, outer->InnerClipRect.Min.y);
        EXPECT_LE(cmd.ClipRect.w, outer->InnerClipRect.Max.y);
    }
    demo.music.data.clear();
    // Closes in the reverse order of opening: the mixer's device first, then the audio subsystem
    // it runs on.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace velloran
