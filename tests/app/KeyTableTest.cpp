/*
 * Checks the rules that turn a key, its modifiers and the editor's state into actions, without a
 * window or a running clock. Each row calls keyTable, and describe turns the resulting KeyActions
 * into a short text, so that an unwanted extra action fails a row just as a missing one does. The
 * later tests ask whether a key belongs to a text field or to the shortcuts, and compare the menu
 * labels with what their keys really do.
 */
#include <SDL_keyboard.h>
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "app/KeyTable.h"
#include "editor/EditorCommands.h"
#include "editor/Shortcuts.h"

#include <cctype>
#include <string>

using namespace velloran;

namespace {
constexpr uint16_t None = KMOD_NONE;
constexpr uint16_t Ctrl = KMOD_LCTRL;
// Right Ctrl with left Shift, while the plain Ctrl above is the left one, so the rows also show
// that either Ctrl key counts.
constexpr uint16_t CtrlShift = KMOD_RCTRL | KMOD_LSHIFT;
constexpr uint16_t Alt = KMOD_LALT;

KeyContext editor(float beat = 0.0f, bool visible = false, bool opened = false) {
    KeyContext c;
    c.currentBeat = beat;
    c.editorVisible = visible;
    c.editorOpened = opened;
    // Differs from the beats the rows start at, so a seek to the cue cannot be mistaken for
    // staying in place.
    c.cueBeat = 7.0f;
    return c;
}
KeyContext player(float beat = 0.0f) {
    KeyContext c = editor(beat);
    c.playerMode = true;
    return c;
}

// A compact picture of what a key did, for table comparisons.
std::string describe(const KeyActions& a) {
    // The parts come in this fixed order and each ends with a space, so an expected text needs the
    // same order and the trailing space. A key that does nothing gives an empty text.
    std::string s;
    if (a.quit) s += "quit ";
    if (a.toggleEditor) s += "editor ";
    if (a.togglePlay) s += "play ";
    // to_string writes six decimals and the first four characters are kept: 7 becomes "7.00" and
    // 32 becomes "32.0". From beat 100 on, the decimals would be lost altogether.
    if (a.seekTo) s += "seek:" + std::to_string(*a.seekTo).substr(0, 4) + " ";
    if (a.toggleFullscreen) s += "fullscreen ";
    if (a.ctrlKey) s += "ctrl:" + std::string(SDL_GetKeyName(*a.ctrlKey)) + " ";
    if (a.ctrlShiftKey) s += "ctrlshift:" + std::string(SDL_GetKeyName(*a.ctrlShiftKey)) + " ";
    return s;
}
}  // namespace

// Seeks land on a grid instead of a fixed distance from the current beat: from 5.5, Ctrl+Right
// gives 6 and Ctrl+Left gives 2, which is 4 plus or minus 2. Page Up at 3 gives 0 and not a
// negative beat. One key can have two results, as Ctrl+Shift+Left seeks and is also handed to the
// editor.
TEST(KeyTable, EveryRule) {
    struct Case {
        const char* name;
        int32_t key;
        uint16_t mods;
        KeyContext context;
        const char* expected;
    } cases[] = {
        {"Escape quits the player", SDLK_ESCAPE, None, player(), "quit "},
        {"Escape quits before the editor was opened", SDLK_ESCAPE, Ctrl, editor(), "quit ctrl:Escape "},
        {"Escape does nothing once the editor was opened", SDLK_ESCAPE, None, editor(0, false, true), ""},
        {"Escape does nothing while the editor is visible", SDLK_ESCAPE, None, editor(0, true, true), ""},
        {"Ctrl+T toggles the editor", SDLK_t, Ctrl, editor(), "editor "},
        {"Ctrl+Space plays", SDLK_SPACE, Ctrl, editor(), "play "},
        {"Ctrl+Home seeks to the cue", SDLK_HOME, Ctrl, editor(3), "seek:7.00 "},
        {"Ctrl+Page Up at 3", SDLK_PAGEUP, Ctrl, editor(3), "seek:0.00 "},
        {"Ctrl+Page Down at 16", SDLK_PAGEDOWN, Ctrl, editor(16), "seek:32.0 "},
        {"Ctrl+Left at 5.5", SDLK_LEFT, Ctrl, editor(5.5f), "seek:2.00 "},
        {"Ctrl+Right at 5.5", SDLK_RIGHT, Ctrl, editor(5.5f), "seek:6.00 "},
        {"other Ctrl key goes to the editor", SDLK_s, Ctrl, editor(), "ctrl:S "},
        {"plain keys do nothing in editor mode", SDLK_s, None, editor(), ""},
        {"Return alone does nothing in editor mode", SDLK_RETURN, None, editor(), ""},
        {"Ctrl+Return goes to the editor", SDLK_RETURN, Ctrl, editor(), "ctrl:Return "},
        {"Return toggles fullscreen in the player", SDLK_RETURN, None, player(), "fullscreen "},
        {"Alt+Return does nothing in the player", SDLK_RETURN, Alt, player(), ""},
        {"Ctrl+T does nothing in the player", SDLK_t, Ctrl, player(), ""},
        {"Ctrl+Space does nothing in the player", SDLK_SPACE, Ctrl, player(), ""},
        {"Ctrl+Right does nothing in the player", SDLK_RIGHT, Ctrl, player(5.5f), ""},
        {"Ctrl+Shift+T toggles and is handed over", SDLK_t, CtrlShift, editor(0, true, true), "editor ctrlshift:T "},
        {"Ctrl+Shift+S is a window key only, not also Save", SDLK_s, CtrlShift, editor(0, true, true), "ctrlshift:S "},
        {"Ctrl+Shift+Q does not quit", SDLK_q, CtrlShift, editor(0, true, true), "ctrlshift:Q "},
        {"Ctrl+Shift+Left seeks and is handed over", SDLK_LEFT, CtrlShift, editor(5.5f), "seek:2.00 ctrlshift:Left "},
        {"Shift alone is not Ctrl", SDLK_t, KMOD_LSHIFT, editor(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(keyTable(c.key, c.mods, c.context)), c.expected) << c.name;
}

// The two answers are independent: isShortcutKey is not told the focus, so Ctrl+Left in a field is
// true for both. Whoever calls them has to settle that case, and FrameControl lets the focused
// field win. The kind of field matters too, since Page Up and Down arrow mean something in a block
// of text but not in a single line.
TEST(KeyTable, KeysAFocusedTextFieldKeepsAndKeysTheShortcutsOwn) {
    constexpr uint16_t Shift = KMOD_LSHIFT;
    struct Case {
        const char* name;
        int32_t key;
        uint16_t mods;
        TextFocus focus;
        bool field;     // the focused field's own key
        bool shortcut;  // a shortcut in editor mode
    } cases[] = {
        {"Ctrl+Left is a word move in a field", SDLK_LEFT, Ctrl, TextFocus::Line, true, true},
        {"Ctrl+Shift+Right selects a word", SDLK_RIGHT, CtrlShift, TextFocus::Block, true, true},
        {"Ctrl+Home is the start of the text", SDLK_HOME, Ctrl, TextFocus::Block, true, true},
        {"Ctrl+Left without a field scrubs", SDLK_LEFT, Ctrl, TextFocus::None, false, true},
        {"Ctrl+Page Up pages in the code editor", SDLK_PAGEUP, Ctrl, TextFocus::Block, true, true},
        {"Ctrl+Page Up in a one-line field steps", SDLK_PAGEUP, Ctrl, TextFocus::Line, false, true},
        {"Ctrl+Space plays while typing", SDLK_SPACE, Ctrl, TextFocus::Block, false, true},
        {"Ctrl+S saves while typing", SDLK_s, Ctrl, TextFocus::Line, false, true},
        {"Ctrl+T while typing", SDLK_t, Ctrl, TextFocus::Block, false, true},
        {"Ctrl+Return while typing", SDLK_RETURN, Ctrl, TextFocus::Line, false, true},
        {"Ctrl+Shift+G while typing", SDLK_g, CtrlShift, TextFocus::Block, false, true},
        {"Ctrl+Z is the field's undo", SDLK_z, Ctrl, TextFocus::Line, true, true},
        {"Ctrl+Shift+Z is the editor's redo", SDLK_z, CtrlShift, TextFocus::Line, false, true},
        {"Space is typed", SDLK_SPACE, None, TextFocus::Line, true, true},
        {"Space plays without a field", SDLK_SPACE, None, TextFocus::None, false, true},
        {"Alt+Space is neither", SDLK_SPACE, Alt, TextFocus::None, false, false},
        {"Tab indents in the code editor", SDLK_TAB, Shift, TextFocus::Block, true, false},
        {"Tab leaves a one-line field", SDLK_TAB, None, TextFocus::Line, false, false},
        {"Ctrl+Tab is the UI's window switcher", SDLK_TAB, Ctrl, TextFocus::None, false, false},
        {"Down leaves a one-line field", SDLK_DOWN, None, TextFocus::Line, false, false},
        {"Down moves a line in the code editor", SDLK_DOWN, None, TextFocus::Block, true, false},
        {"the Ctrl key itself", SDLK_LCTRL, Ctrl, TextFocus::None, false, false},
        {"plain letters", SDLK_q, None, TextFocus::None, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isFieldKey(c.key, c.mods, c.focus), c.field) << c.name;
        EXPECT_EQ(isShortcutKey(c.key, c.mods, false), c.shortcut) << c.name;
        // With the last argument true, for the player, none of these keys is a shortcut, not even
        // Ctrl+Space.
        EXPECT_FALSE(isShortcutKey(c.key, c.mods, true)) << c.name << " (player)";
    }
}

// Every window key the View menu shows reaches the editor as that window's key and does nothing
// else, and the label names the key that opens the window.
TEST(KeyTable, EveryWindowKeyShownOpensItsWindowAndNothingElse) {
    for (const ToolWindowInfo& window : toolWindows()) {
        if (window.ctrlShiftKey == 0) continue;
        // SDL's keycodes for letters are the lowercase characters, while the labels and
        // SDL_GetKeyName use capitals.
        const std::string letter(1, static_cast<char>(std::toupper(window.ctrlShiftKey)));
        // A window with a key but no label compares as an empty text and fails with its title,
        // since a std::string must not be built from a null pointer.
        EXPECT_EQ(std::string(window.shortcutText ? window.shortcutText : ""), "Ctrl+Shift+" + letter) << window.title;
        const KeyActions actions = keyTable(window.ctrlShiftKey, CtrlShift, editor(0, true, true));
        EXPECT_EQ(describe(actions), "ctrlshift:" + letter + " ") << window.title;
        EditorState state;
        // A copy, because applyCtrlShiftKey changes state.windows in place. Only a difference is
        // checked, so this holds for windows that start open as well as closed.
        const EditorWindows before = state.windows;
        EXPECT_TRUE(applyCtrlShiftKey(state, window.ctrlShiftKey)) << window.title;
        EXPECT_NE(state.windows.*window.flag, before.*window.flag) << window.title;
    }
}

// The Timeline menu's labels name the keys the shell moves the playhead with: the label of
// "Previous Cuepoint" is the key that steps back 16 beats.
TEST(KeyTable, TheTimelineMenuLabelsNameTheKeysThatAct) {
    struct Case {
        TransportKey action;
        const char* label;
        const char* effect;  // what the key does from beat 40 (cue at 7)
    };
    // Beat 40 lies in the 16-beat block that starts at 32, so the cuepoint keys give 32 - 16 = 16
    // and 32 + 16 = 48, not 24 and 56. The scrub keys step by 2, to 38 and 42, as 40 is already
    // even.
    const Case cases[] = {
        {TransportKey::TogglePlay, "Ctrl+Space", "play "},
        {TransportKey::Cue, "Ctrl+Home", "seek:7.00 "},
        {TransportKey::ScrubBack, "Ctrl+LeftArrow", "seek:38.0 "},
        {TransportKey::ScrubForward, "Ctrl+RightArrow", "seek:42.0 "},
        {TransportKey::PreviousCuepoint, "Ctrl+PgUp", "seek:16.0 "},
        {TransportKey::NextCuepoint, "Ctrl+PgDn", "seek:48.0 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transportLabel(c.action), c.label);
        // The key comes from the same shortcut entry as the action's label, so a label and its key
        // cannot drift apart unnoticed.
        EXPECT_EQ(describe(keyTable(transportShortcut(c.action).keycode, Ctrl, editor(40.0f))), c.effect) << c.label;
    }
    EXPECT_EQ(ctrlCommandLabel(CtrlCommand::SaveJsonProject), "Ctrl+S");
    EXPECT_EQ(ctrlCommandLabel(CtrlCommand::ToggleFullscreen), "Ctrl+Return");
}
