#pragma once
// What the editor shell's buttons, menus and shortcuts do to the editor state, as plain
// functions with no UI in them: arrange and see-through over the tool-window table, the two
// shortcut dispatch tables, the arrangement rectangles, the BPM tap, the video-frame export's
// beat sequence and the viewport's free-flight camera.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "editor/EditorState.h"
#include "editor/ToolWindows.h"

namespace velloran {

class Demo;

// Arrange: the rectangles apply next frame; the three main windows open, see-through ends.
void arrangeWindows(EditorState& state);
// See-through: the timeline over the full-window render; the tool windows close.
void toggleSeeThrough(EditorState& state);

// What a Ctrl key (handed over by the frame loop) asks of the editor.
enum class CtrlCommand { None, ToggleFullscreen, LoadJson, Quit, SaveJsonProject, Undo, Redo };
CtrlCommand ctrlCommand(int32_t keycode);
// The key of a Ctrl command, for the menus' shortcut labels ("Ctrl+S").
std::string ctrlCommandLabel(CtrlCommand command);
// The Ctrl+Shift keys that arrange the windows and switch see-through, and their labels.
inline constexpr int32_t ArrangeKey = 'y';
inline constexpr int32_t SeeThroughKey = 'h';
// A Ctrl+Shift key that is a command rather than a window toggle: Ctrl+Shift+Z redoes.
CtrlCommand ctrlShiftCommand(int32_t keycode);
// A Ctrl+Shift key: toggles a window, see-through or arranges. Returns false for other keys.
bool applyCtrlShiftKey(EditorState& state, int32_t keycode);

// Leaving the project (quit, load) asks first while it has unsaved changes. Returns the action
// to carry out now: `action` itself when nothing is unsaved; otherwise None, with the action
// kept in `question` for the modal to ask about.
LeaveAction requestLeave(LeaveQuestion& question, LeaveAction action, bool unsavedChanges);
// The modal's answer. Save is answered after the save ran; `savedAll` says whether the project
// has no unsaved changes now (a failed save keeps the question's action from happening).
LeaveAction answerLeave(LeaveQuestion& question, LeaveAnswer answer, bool savedAll);

// Window placement, in display pixels with a top-left pivot.
struct Placement {
    float x = 0, y = 0, width = 0, height = 0;
};
// The display (t wide, u high) and the start-up aspect E = windowWidth / windowHeight.
struct DisplayGeometry {
    float width = 0;
    float height = 0;
    float aspect = 16.0f / 9.0f;
};
// Position and size on an arrange frame, given the windows that are open: each open tool window
// gets a rectangle of its own. The Viewport sits top left, the Effect Manager and the Scene
// Manager share the column below it, and the others share the area to the right, above the
// main window. None for the UI library's demo window, which arrange leaves alone.
std::optional<Placement> arrangedPlacement(ToolWindow window, const DisplayGeometry& display,
                                           const EditorWindows& open);
// Size on first use outside an arrange frame; none for windows without one.
std::optional<Placement> firstUseSize(ToolWindow window);
// Where the `opened`-th window opened without a remembered place goes (counting from 0): each
// one a step right of and below the one before, inside the display, back at the first place
// when the next step would reach past it.
Placement cascadePlacement(int opened, float width, float height, const DisplayGeometry& display);
Placement mainWindowArranged(const DisplayGeometry& display);
Placement mainWindowSeeThrough(const DisplayGeometry& display);

// The viewport's image: as wide as the content region, the start-up aspect (truncated).
struct RenderSize {
    int32_t width = 0;
    int32_t height = 0;
};
RenderSize viewportRenderSize(float contentWidth, float aspect);

// BPM Tap. The first draw starts the clock; each tap records the interval since the last one,
// keeps the last ten and averages them.
inline constexpr std::size_t MaxTapIntervals = 10;
void startBpmTap(BpmTapState& tap, uint32_t nowTicks);
void tapBpm(BpmTapState& tap, uint32_t nowTicks);

// Video-frame export: 60 frames per second of music time.
float exportFrameBeat(int frameIndex, float bpm);
bool exportFinished(float beat, float endBeat);

// The free-flight camera's keys this frame (held keys act for as long as they are down).
struct FlightKeys {
    bool fast = false;                                                // Left Shift
    bool reset = false;                                               // R
    bool turnLeft = false, turnRight = false;                         // Q, E
    bool forward = false, back = false, left = false, right = false;  // W/Up, S/Down, A/Left, D/Right
    bool up = false, down = false;                                    // Page Up/Space, Page Down/C
};
// The camera moves in units per second, whatever the frame rate: half the scene's size each
// second (Left Shift ten times that), and turns FlightTurnPerSecond radians per second. A frame
// longer than MaxFlightStep (a stall) moves it by MaxFlightStep only.
inline constexpr float FlightTurnPerSecond = 1.5f;
inline constexpr float MaxFlightStep = 0.1f;
// Units per second for a scene `sceneSize` across; a scene without a size (no models, a
// shader's own world) flies at DefaultFlightSpeed.
inline constexpr float DefaultFlightSpeed = 2.0f;
float flightSpeed(float sceneSize);
void flyCamera(FreeCamera& camera, const FlightKeys& keys, float seconds, float unitsPerSecond);
// The largest extent of any of the project's models (0 when it has none).
float sceneSize(const Demo& demo);

// Mouse look: a click in the viewport starts it, any other click or Escape stops it.
void startMouseLook(MouseLook& look);
void stopMouseLook(MouseLook& look);
// One frame of mouse look at mouse position (x, y), truncated to whole pixels.
void mouseLookStep(MouseLook& look, FreeCamera& camera, float x, float y);

}  // namespace velloran
