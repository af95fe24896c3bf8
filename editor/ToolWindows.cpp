/*
 * Holds the table that describes every tool window and the lookups into it. Rows is a compile-time
 * constant, and two static assertions refuse a table whose order or places would break those
 * lookups. toolWindows() makes a run-time copy on its first call and adds the shortcut labels,
 * which cannot be constants. toolWindow() indexes that copy by enum value, while viewMenuOrder()
 * sorts the ids once by the menu places in Rows.
 */
#include "editor/ToolWindows.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include <SDL_keycode.h>

#include "editor/BpmTapWindow.h"
#include "editor/EditorState.h"
#include "editor/EffectManager.h"
#include "editor/EventGroupManager.h"
#include "editor/EventManager.h"
#include "editor/LiveControlWindow.h"
#include "editor/MessagesWindow.h"
#include "editor/ResourceManagers.h"
#include "editor/RocketWindow.h"
#include "editor/ShaderEditor.h"
#include "editor/Shortcuts.h"
#include "editor/ViewportWindow.h"

namespace velloran {

namespace {

using W = EditorWindows;
using Table = std::array<ToolWindowInfo, ToolWindowCount>;
using enum ToolWindow;
using enum ViewMenuSection;
using enum ArrangeSlot;

// The draw pointer in a row takes the whole editor state and the demo. These two adapters hand
// such windows just the part of the state they need.
void drawBpmTap(EditorState& state, Demo&) { drawBpmTapWindow(state.bpmTap); }
void drawMessages(EditorState& state, Demo&) { drawMessagesWindow(state.messagesView); }

constexpr int NoFlags = ImGuiWindowFlags_None;
constexpr float ManagerWidth = 728, ManagerHeight = 275;

// One row per window, in the enum's order. The shortcut label is made from the key below.
// First sizes: room for the Event Manager's list, properties and plots and for Live Control's
// tables; the BPM Tap window wide enough for its title (its contents alone would make it narrower).
constexpr Table Rows{{
    // id, title, open flag, Ctrl+Shift key, label, View menu place, arrange slot, first size,
    // closed by see-through, opened by Arrange, read text, window flags, contents
    {ShaderEditor, "Shader Editor", &W::showShaderEditor, SDLK_s, nullptr, Windows, 3, RightArea, 0, 0, 0, true, true,
     true, ImGuiWindowFlags_MenuBar, drawShaderEditor},
    {TextureManager, "Texture Manager", &W::showTextureManager, SDLK_x, nullptr, Windows, 4, RightArea, 2, ManagerWidth,
     ManagerHeight, true, false, false, NoFlags, drawTextureManager},
    {Viewport, "Viewport", &W::showViewport, SDLK_v, nullptr, Windows, 0, TopLeft, 0, 0, 0, true, true, false,
     ImGuiWindowFlags_NoScrollbar, drawViewportWindow},
    {EffectManager, "Effect Manager", &W::showEffectManager, SDLK_c, nullptr, Windows, 1, LeftColumnTop, 0, 0, 0, true,
     true, false, NoFlags, drawEffectManager},
    {EventManager, "Event Manager", &W::showEventManager, SDLK_e, nullptr, Windows, 2, RightArea, 1, 960, 620, true,
     false, false, NoFlags, drawEventManager},
    {SampleManager, "Sample Manager", &W::showSampleManager, SDLK_m, nullptr, Windows, 5, RightArea, 3, ManagerWidth,
     ManagerHeight, true, false, false, NoFlags, drawSampleManager},
    {EventGroupManager, "Event Group Manager", &W::showEventGroupManager, SDLK_g, nullptr, Windows, 6, RightArea, 4,
     ManagerWidth, ManagerHeight, false, false, false, NoFlags, drawEventGroupManager},
    {FontManager, "Font Manager", &W::showFontManager, SDLK_f, nullptr, Windows, 7, RightArea, 5, ManagerWidth,
     ManagerHeight, true, false, false, NoFlags, drawFontManager},
    {DataManager, "Data Manager", &W::showDataManager, SDLK_d, nullptr, Windows, 8, RightArea, 6, ManagerWidth,
     ManagerHeight, true, false, false, NoFlags, drawDataManager},
    {SceneManager, "Scene Manager", &W::showSceneManager, SDLK_i, nullptr, Windows, 9, LeftColumnBottom, 0, 0, 0, true,
     false, false, NoFlags, drawSceneManager},
    {BpmTap, "BPM Tap", &W::showBpmTap, 0, nullptr, Tools, 0, RightArea, 7, 200, 100, false, false, false, NoFlags,
     drawBpmTap},
    {Messages, "Messages", &W::showMessages, SDLK_o, nullptr, Windows, 10, RightArea, 8, ManagerWidth, ManagerHeight,
     false, false, true, NoFlags, drawMessages},
    {LiveControl, "Live Control", &W::showLiveControl, SDLK_l, nullptr, Windows, 11, RightArea, 9, 860, 560, false,
     false, false, NoFlags, drawLiveControlWindow},
    {Rocket, "Rocket", &W::showRocket, 0, nullptr, Windows, 12, RightArea, 10, ManagerWidth, 560, false, false, false,
     NoFlags, drawRocketWindow},
}};

// Lookups use the enum value as an index, so a row out of place would describe the wrong window. A
// forgotten last row is caught too: the array fills it with zeros, and its id of 0 does not match
// index 13.
constexpr bool rowsFollowTheEnum(const Table& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].id) != i || rows[i].title == nullptr) return false;
    return true;
}
static_assert(rowsFollowTheEnum(Rows), "one row per tool window, in ToolWindow's order");

// No two windows share a place in a View menu section, a right-area position or a key.
constexpr bool placesAreDistinct(const Table& rows) {
    for (const ToolWindowInfo& a : rows) {
        for (const ToolWindowInfo& b : rows) {
            // Skips a row compared with itself. This relies on the ids being distinct, which the
            // assertion above has already established.
            if (a.id == b.id) continue;
            // A position only has to be unique within its section: Viewport and BPM Tap both use
            // 0, one under Windows and the other under Tools. The arrange slots below follow the
            // same rule.
            if (a.menuSection == b.menuSection && a.menuPosition == b.menuPosition) return false;
            if (a.arrangeSlot == b.arrangeSlot && a.arrangePosition == b.arrangePosition) return false;
            // Zero means no key, so BPM Tap and Rocket may both have it.
            if (a.ctrlShiftKey != 0 && a.ctrlShiftKey == b.ctrlShiftKey) return false;
        }
    }
    return true;
}
static_assert(placesAreDistinct(Rows), "tool windows share a menu place, an arrange cell or a key");

}  // namespace

// The static locals are built on the first call, labels before table, and then live until the
// program ends. The returned reference and the label pointers therefore stay valid between calls.
const Table& toolWindows() {
    // The shortcut labels, spelled from the key table once; the rows point into them.
    static const std::array<std::string, ToolWindowCount> labels = [] {
        std::array<std::string, ToolWindowCount> texts;
        for (const ToolWindowInfo& row : Rows)
            if (row.ctrlShiftKey != 0) texts[static_cast<std::size_t>(row.id)] = shortcutLabel(row.ctrlShiftKey, true);
        return texts;
    }();
    static const Table table = [] {
        Table rows = Rows;
        // The pointers are taken from the finished static strings, not from the array being filled
        // above, because a short string may keep its characters inside the object itself. Changing
        // or moving a label later would leave its row pointing at stale text. Rows without a key
        // keep their null label.
        for (ToolWindowInfo& row : rows)
            if (row.ctrlShiftKey != 0) row.shortcutText = labels[static_cast<std::size_t>(row.id)].c_str();
        return rows;
    }();
    return table;
}

// The id must name a real window: ToolWindow::Count would index one past the end, and the array
// does not check it.
const ToolWindowInfo& toolWindow(ToolWindow id) { return toolWindows()[static_cast<std::size_t>(id)]; }

const std::array<ToolWindow, ToolWindowCount>& viewMenuOrder() {
    // Reads Rows directly, since sorting needs no shortcut labels and so does not have to build
    // the run-time table.
    static const std::array<ToolWindow, ToolWindowCount> order = [] {
        std::array<ToolWindow, ToolWindowCount> ids{};
        for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = Rows[i].id;
        std::sort(ids.begin(), ids.end(), [](ToolWindow a, ToolWindow b) {
            const ToolWindowInfo &x = Rows[static_cast<std::size_t>(a)], &y = Rows[static_cast<std::size_t>(b)];
            // The section decides first, in the order the enum declares. Viewport at position 0 of
            // Windows leads the list, and BPM Tap, at position 0 of Tools, comes after Rocket at
            // position 12 of Windows.
            if (x.menuSection != y.menuSection) return x.menuSection < y.menuSection;
            // Two windows never tie here, because the assertion on distinct places rules it out;
            // the result does not depend on std::sort keeping equal items in order.
            return x.menuPosition < y.menuPosition;
        });
        return ids;
    }();
    return order;
}

}  // namespace velloran
