#pragma once
// The tool windows, one row each: everything the shell, the View menu, Arrange and the
// Ctrl+Shift keys know of a window comes from its row, so a new window is its own file plus one
// row in ToolWindows.cpp. The table's order is the enum's (checked where the table is written).

#include <array>
#include <cstdint>

namespace velloran {

class Demo;
struct EditorState;
struct EditorWindows;

// The tool windows in the order the shell draws them.
enum class ToolWindow {
    ShaderEditor,
    TextureManager,
    Viewport,
    EffectManager,
    EventManager,
    SampleManager,
    EventGroupManager,
    FontManager,
    DataManager,
    SceneManager,
    BpmTap,
    Messages,
    LiveControl,
    Rocket,
    Count  // not a window: the number of them
};
inline constexpr int ToolWindowCount = static_cast<int>(ToolWindow::Count);

// Where the View menu lists a window: with the other windows, or after them with the tools.
enum class ViewMenuSection { Windows, Tools };

// Where Arrange puts a window: the Viewport top left, the Effect and Scene Managers in the
// column below it, every other window in a cell of the area to the right.
enum class ArrangeSlot { TopLeft, LeftColumnTop, LeftColumnBottom, RightArea };

struct ToolWindowInfo {
    ToolWindow id;
    const char* title;
    bool EditorWindows::*flag;  // the window's open flag
    int32_t ctrlShiftKey;       // key code toggling it with Ctrl+Shift; 0 = none
    const char* shortcutText;   // the label of that key, as the View menu shows it; null = none
    ViewMenuSection menuSection;
    int menuPosition;  // order within its View menu section
    ArrangeSlot arrangeSlot;
    int arrangePosition;                           // order of the cells in the right area
    float firstWidth, firstHeight;                 // size on first use; 0 = the window sizes itself
    bool closedBySeeThrough;                       // see-through closes it, leaving the timeline over the demo
    bool openedByArrange;                          // Arrange opens it
    bool readText;                                 // its text is read: a window over it is drawn opaque
    int windowFlags;                               // the UI library's window flags
    void (*draw)(EditorState& state, Demo& demo);  // fills the window's content
};

// Every tool window, in drawing order.
const std::array<ToolWindowInfo, ToolWindowCount>& toolWindows();
const ToolWindowInfo& toolWindow(ToolWindow id);
// Every window in the order the View menu lists them: its Windows section, then its Tools.
const std::array<ToolWindow, ToolWindowCount>& viewMenuOrder();

}  // namespace velloran
