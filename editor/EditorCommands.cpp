/*
 * Holds the editor's decisions apart from their drawing: which command a key means, where windows
 * go, whether leaving must ask first, the tapped tempo, export timing and the free camera's
 * motion. Nearly all of it works on plain values or state passed in, so the drawing code calls it
 * and applies the results. Key handling and arranging change flags in EditorState that the next
 * draw reads. Placements are computed from the display geometry, and the layout formulas must
 * agree with each other for the windows to meet without gaps.
 */
#include "editor/EditorCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>

#include <SDL_keycode.h>

#include "editor/Shortcuts.h"
#include "project/Demo.h"
#include "render/Model.h"

namespace velloran {

namespace {

constexpr float MenuBarHeight = 16.0f;

// The image spans a third of the display width at the project's aspect: 1920 wide at 16:9 gives
// 640 by 360.
float viewportImageHeight(const DisplayGeometry& d) { return d.width / d.aspect / 3.0f; }

// The Effect and Scene Managers share the column under the viewport.
float lowerColumnHeight(const DisplayGeometry& d) {
    // For a 1920 by 1080 display at 16:9 this is 648 - 54 - 384 = 210.
    return 3.0f * d.height / 5.0f - 54.0f - (viewportImageHeight(d) + 24.0f);
}

}  // namespace

// Moves nothing itself: arrangePending makes the next draw place the open windows, and placing the
// main window then clears it. See-through must go off, or its own main window placement would
// override the arranged one.
void arrangeWindows(EditorState& state) {
    state.arrangePending = true;
    state.seeThrough = false;
    for (const ToolWindowInfo& window : toolWindows())
        if (window.openedByArrange) state.windows.*window.flag = true;
}

// The marked windows are closed when the mode goes off as well as on; none is reopened here.
void toggleSeeThrough(EditorState& state) {
    state.seeThrough = !state.seeThrough;
    for (const ToolWindowInfo& window : toolWindows())
        if (window.closedBySeeThrough) state.windows.*window.flag = false;
}

namespace {

struct CtrlKey {
    CtrlCommand command;
    int32_t keycode;
};
// Both the key lookup and the menu label read this table, so a shortcut changed here changes in
// both.
constexpr std::array<CtrlKey, 6> CtrlKeys{{
    {CtrlCommand::ToggleFullscreen, SDLK_RETURN},
    {CtrlCommand::LoadJson, SDLK_l},
    {CtrlCommand::Quit, SDLK_q},
    {CtrlCommand::SaveJsonProject, SDLK_s},
    {CtrlCommand::Undo, SDLK_z},
    {CtrlCommand::Redo, SDLK_y},
}};
// Ctrl+Y is Redo while Ctrl+Shift+Y arranges the windows, so these keycodes must be kept apart by
// the Shift state.
static_assert(ArrangeKey == SDLK_y && SeeThroughKey == SDLK_h);

}  // namespace

CtrlCommand ctrlCommand(int32_t keycode) {
    for (const CtrlKey& row : CtrlKeys)
        if (row.keycode == keycode) return row.command;
    return CtrlCommand::None;
}

std::string ctrlCommandLabel(CtrlCommand command) {
    for (const CtrlKey& row : CtrlKeys)
        if (row.command == command) return shortcutLabel(row.keycode);
    return {};
}

// The dispatcher asks this first and hands the key to applyCtrlShiftKey only when it is not Redo,
// so a window shortcut on Z would never be reached.
CtrlCommand ctrlShiftCommand(int32_t keycode) { return keycode == SDLK_z ? CtrlCommand::Redo : CtrlCommand::None; }

// Returns the action to carry out now. With unsaved changes it is parked in the question instead
// and None comes back; clearing opened makes the popup open again, even if another question was
// pending.
LeaveAction requestLeave(LeaveQuestion& question, LeaveAction action, bool unsavedChanges) {
    if (!unsavedChanges || action == LeaveAction::None) return action;
    question.pending = action;
    question.opened = false;
    return LeaveAction::None;
}

LeaveAction answerLeave(LeaveQuestion& question, LeaveAnswer answer, bool savedAll) {
    // Taking the pending action out before looking at the answer ends the question in every case,
    // so Cancel or a failed save leaves nothing to carry out later.
    const LeaveAction pending = std::exchange(question.pending, LeaveAction::None);
    question.opened = false;
    switch (answer) {
        case LeaveAnswer::Save: return savedAll ? pending : LeaveAction::None;
        case LeaveAnswer::DontSave: return pending;
        case LeaveAnswer::Cancel: return LeaveAction::None;
    }
    return LeaveAction::None;
}

// Returns whether the key was used. Zero means no key and must stop here, since it would match a
// window row that has no shortcut. The two fixed keys win over the window table.
bool applyCtrlShiftKey(EditorState& state, int32_t keycode) {
    if (keycode == 0) return false;
    if (keycode == SeeThroughKey) {
        toggleSeeThrough(state);
        return true;
    }
    if (keycode == ArrangeKey) {
        arrangeWindows(state);
        return true;
    }
    for (const ToolWindowInfo& window : toolWindows()) {
        if (window.ctrlShiftKey == keycode) {
            bool& flag = state.windows.*window.flag;
            flag = !flag;
            return true;
        }
    }
    return false;
}

namespace {

bool isOpen(const EditorWindows& open, ToolWindow window) { return open.*toolWindow(window).flag; }

// The share of the right area's width the Shader Editor keeps beside other windows there.
constexpr float ShaderEditorShare = 0.6f;

// The right area (right of the left column, above the main window) split into one cell per
// open window: one cell fills it, two are stacked, more make two columns. The Shader Editor,
// whose code needs height, keeps the area's whole height beside the others, which are stacked
// in the column right of it.
std::optional<Placement> rightAreaCell(ToolWindow window, const DisplayGeometry& d, const EditorWindows& open) {
    // The cells go to the right area's windows in their arrange order.
    const ToolWindowInfo& self = toolWindow(window);
    if (self.arrangeSlot != ArrangeSlot::RightArea) return std::nullopt;
    // The asking window is counted even when its flag is off, so count is at least 1 and the
    // divisions below are sound. Its cell is the number of counted windows with a lower
    // arrangePosition.
    int count = 0, cell = 0;
    for (const ToolWindowInfo& w : toolWindows()) {
        if (w.arrangeSlot != ArrangeSlot::RightArea || !(w.id == window || open.*w.flag)) continue;
        ++count;
        if (w.arrangePosition < self.arrangePosition) ++cell;
    }
    const float left = d.width / 3, top = MenuBarHeight;
    const float width = 2 * d.width / 3, height = 3 * d.height / 4 - MenuBarHeight;
    const bool shaderEditor = window == ToolWindow::ShaderEditor || isOpen(open, ToolWindow::ShaderEditor);
    if (shaderEditor && count > 1) {
        const float codeWidth = ShaderEditorShare * width;
        if (window == ToolWindow::ShaderEditor) return Placement{left, top, codeWidth, height};
        // The others stack beside the code, in two columns once one would make them too short.
        const int others = count - 1, index = cell - 1;
        const int sideColumns = others > 5 ? 2 : 1;
        // Rounds up, so an odd window still gets a row: five others make one column of five, six
        // make two columns of three.
        const int sideRows = (others + sideColumns - 1) / sideColumns;
        const float cellWidth = (width - codeWidth) / static_cast<float>(sideColumns);
        const float cellHeight = height / static_cast<float>(sideRows);
        return Placement{left + codeWidth + cellWidth * static_cast<float>(index % sideColumns),
                         top + cellHeight * static_cast<float>(index / sideColumns), cellWidth, cellHeight};
    }
    const int columns = count <= 2 ? 1 : 2;
    const int rows = (count + columns - 1) / columns;
    const float cellWidth = width / static_cast<float>(columns), cellHeight = height / static_cast<float>(rows);
    return Placement{left + cellWidth * static_cast<float>(cell % columns),
                     top + cellHeight * static_cast<float>(cell / columns), cellWidth, cellHeight};
}

}  // namespace

std::optional<Placement> arrangedPlacement(ToolWindow window, const DisplayGeometry& d, const EditorWindows& open) {
    const float t = d.width, v = viewportImageHeight(d);
    const float column = lowerColumnHeight(d);
    // The Effect Manager and the Scene Manager share the left column below the Viewport, down
    // to the main window.
    const bool sharedColumn = isOpen(open, ToolWindow::EffectManager) && isOpen(open, ToolWindow::SceneManager);
    // Splits what lies between the Viewport and the main window. At 1920 by 1080 and 16:9, v is
    // 360 and half is (810 - 392) / 2 = 209, so the lower window ends at 810, where the main
    // window starts. The floor of 60 keeps both usable on low displays.
    const float half = std::max(60.0f, (3 * d.height / 4 - (v + 32)) / 2);
    switch (toolWindow(window).arrangeSlot) {
        case ArrangeSlot::TopLeft: return Placement{0, MenuBarHeight, t / 3, v + 16};
        case ArrangeSlot::LeftColumnTop: return Placement{0, v + 32, t / 3, sharedColumn ? half : column};
        case ArrangeSlot::LeftColumnBottom:
            if (sharedColumn) return Placement{0, v + 32 + half, t / 3, half};
            return Placement{0, t / (2 * d.aspect) + 60, t / 3, column};
        case ArrangeSlot::RightArea: return rightAreaCell(window, d, open);
    }
    return std::nullopt;
}

// None means the window sizes itself. Only width and height carry meaning; the position is a
// filler.
std::optional<Placement> firstUseSize(ToolWindow window) {
    const ToolWindowInfo& row = toolWindow(window);
    if (row.firstWidth <= 0 || row.firstHeight <= 0) return std::nullopt;
    return Placement{0, 0, row.firstWidth, row.firstHeight};
}

// Each further window opens one step down and right, wrapping to the start before it would leave
// the display. A 400 by 300 window on 1920 by 1080 starts at 672, 48 with room for 23 places, so
// opened = 23 is back at the first.
Placement cascadePlacement(int opened, float width, float height, const DisplayGeometry& d) {
    constexpr float Step = 32.0f;
    const float startX = std::max(0.0f, std::min(d.width / 3 + Step, d.width - width));
    const float startY = std::max(MenuBarHeight, std::min(MenuBarHeight + Step, d.height - height));
    const float roomX = d.width - width - startX, roomY = d.height - height - startY;
    const int steps = 1 + static_cast<int>(std::max(0.0f, std::min(roomX, roomY)) / Step);
    const float k = static_cast<float>(opened % steps);
    return {startX + k * Step, startY + k * Step, width, height};
}

Placement mainWindowArranged(const DisplayGeometry& d) { return {0, 3 * d.height / 4, d.width, d.height / 4}; }
Placement mainWindowSeeThrough(const DisplayGeometry& d) { return {0, 18, d.width, d.height - 18}; }

// Both sides are cut to whole pixels: a width of 801 at aspect 2 gives 801 by 400.
RenderSize viewportRenderSize(float contentWidth, float aspect) {
    return {static_cast<int32_t>(contentWidth), static_cast<int32_t>(contentWidth / aspect)};
}

// Sets the time the first interval is measured from; later calls do nothing, so they cannot
// disturb a running measurement.
void startBpmTap(BpmTapState& tap, uint32_t nowTicks) {
    if (tap.started) return;
    tap.started = true;
    tap.lastTapTicks = nowTicks;
}

void tapBpm(BpmTapState& tap, uint32_t nowTicks) {
    // Unsigned subtraction gives the right interval even when the tick counter wrapped between two
    // taps.
    tap.tapIntervals.push_back(nowTicks - tap.lastTapTicks);
    tap.lastTapTicks = nowTicks;
    if (tap.tapIntervals.size() > MaxTapIntervals) tap.tapIntervals.erase(tap.tapIntervals.begin());
    // The sum wraps as an unsigned 32-bit number, as the tick counter does.
    const uint32_t sum = std::accumulate(tap.tapIntervals.begin(), tap.tapIntervals.end(), uint32_t{0});
    const float mean = static_cast<float>(sum) / static_cast<float>(tap.tapIntervals.size());
    // Ticks are milliseconds, so a mean interval of 500 gives 120 BPM.
    tap.tappedBpm = 60000.0f / mean;
}

// Export runs at 60 frames per second whatever the real drawing speed: frame 60 at 120 BPM is one
// second in, beat 2.
float exportFrameBeat(int frameIndex, float bpm) { return static_cast<float>(frameIndex) * bpm / 60.0f / 60.0f; }

bool exportFinished(float beat, float endBeat) { return beat > endBeat; }

// A size of zero, which sceneSize returns without usable models, fails the comparison, as NaN
// does, and gets the default speed.
float flightSpeed(float size) { return size > 0.0f && std::isfinite(size) ? 0.5f * size : DefaultFlightSpeed; }

// The longest side of any single model's box; where models are placed relative to each other does
// not count.
float sceneSize(const Demo& demo) {
    float size = 0.0f;
    for (const auto& model : demo.models) {
        const BoundingBox box = model->boundingBox();
        const glm::vec3 extent = box.max - box.min;
        if (!(extent.x >= 0.0f && extent.y >= 0.0f && extent.z >= 0.0f)) continue;  // no positions
        size = std::max({size, extent.x, extent.y, extent.z});
    }
    return size;
}

void flyCamera(FreeCamera& camera, const FlightKeys& keys, float seconds, float unitsPerSecond) {
    // The clamp keeps a long frame from throwing the camera far away, and a non-finite time moves
    // nothing.
    const float dt = std::clamp(std::isfinite(seconds) ? seconds : 0.0f, 0.0f, MaxFlightStep);
    const float s = (keys.fast ? 10.0f : 1.0f) * unitsPerSecond * dt;
    const float turn = FlightTurnPerSecond * dt;
    // Reset comes first, so other keys held in the same frame act on the fresh camera. Turning
    // precedes the moves, which therefore follow the new heading.
    if (keys.reset) camera = FreeCamera{};
    if (keys.turnLeft) camera.rotation.y += turn;
    if (keys.turnRight) camera.rotation.y -= turn;
    // Only the turn about y steers the moves; looking up or down leaves them level. At rotation 0,
    // forward adds to z and left adds to x.
    const float a = -camera.rotation.y;
    glm::vec3& p = camera.position;
    if (keys.forward) {
        p.x -= std::sin(a) * s;
        p.z += std::cos(a) * s;
    }
    if (keys.back) {
        p.x += std::sin(a) * s;
        p.z -= std::cos(a) * s;
    }
    if (keys.left) {
        p.x += std::cos(a) * s;
        p.z += std::sin(a) * s;
    }
    if (keys.right) {
        p.x -= std::cos(a) * s;
        p.z -= std::sin(a) * s;
    }
    if (keys.up) p.y += s;
    if (keys.down) p.y -= s;
}

void startMouseLook(MouseLook& look) {
    look.active = true;
    // A position far off any display makes the first step look like a jump, which mouseLookStep
    // drops, so the view does not turn when looking begins.
    look.lastMouseX = look.lastMouseY = -10000;
}

void stopMouseLook(MouseLook& look) {
    look.active = false;
    look.lastMouseX = look.lastMouseY = -10000;
}

void mouseLookStep(MouseLook& look, FreeCamera& camera, float x, float y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    int dx = ix - look.lastMouseX, dy = iy - look.lastMouseY;
    // Stored even when the move is dropped below, so the next step is measured from the new
    // position. After a jump to 400, a move to 410 turns the camera by 10 * 0.02 = 0.2.
    look.lastMouseX = ix;
    look.lastMouseY = iy;
    // A jump (the first frame, or the pointer warping) would spin the camera.
    if (std::abs(dx) >= 100) dx = 0;
    if (std::abs(dy) >= 100) dy = 0;
    camera.rotation.y -= static_cast<float>(dx) * 0.02f;
    camera.rotation.x -= static_cast<float>(dy) * 0.02f;
}

}  // namespace velloran
