#pragma once
// The shell's keyboard shortcuts, decided on key release. A pure function from the released key,
// its modifiers and the mode flags to the actions the frame loop carries out, so every rule is
// testable without a window. Key codes and modifier bits are SDL's.

#include <cstdint>
#include <optional>

#include "platform/ShellState.h"

namespace velloran {

struct KeyContext {
    bool playerMode = false;
    bool editorVisible = false;
    bool editorOpened = false;
    float currentBeat = 0.0f;  // the beat at the moment of the key (earlier keys may have moved it)
    float cueBeat = 0.0f;
};

struct KeyActions {
    bool quit = false;                    // Escape before the editor was ever opened
    bool toggleEditor = false;            // Ctrl+T in editor mode (also marks the editor as opened)
    bool togglePlay = false;              // Ctrl+Space
    std::optional<float> seekTo;          // Ctrl+Home, Ctrl+Page Up/Down, Ctrl+Left/Right
    bool toggleFullscreen = false;        // Return in player mode without Alt
    std::optional<int32_t> ctrlKey;       // any other Ctrl key, handed to the editor
    std::optional<int32_t> ctrlShiftKey;  // any Ctrl+Shift key, handed to the editor
};

// Applies the table's rules in order to one key release.
KeyActions keyTable(int32_t keycode, uint16_t modifiers, const KeyContext& context);

// A key a focused text field of this kind acts on itself: caret moves and selection with or
// without Ctrl and Shift (Ctrl+Left is a word move there, Ctrl+Home the start of the text),
// deleting, typing a space, Enter, and its clipboard and undo keys. While the field has the
// keyboard such a key is the field's alone: the table above leaves it.
bool isFieldKey(int32_t keycode, uint16_t modifiers, TextFocus focus);

// A key the shell or the editor acts on as a shortcut in editor mode: every key with Ctrl but
// Ctrl+Tab (the UI's own window switcher), and Space, which plays and pauses. The UI's keyboard
// navigation must not act on such a key as well (Ctrl+Home would move its focus, Ctrl+Space
// press the focused button).
bool isShortcutKey(int32_t keycode, uint16_t modifiers, bool playerMode);

}  // namespace velloran
