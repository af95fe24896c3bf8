#pragma once
// The shell's keyboard shortcuts, decided on key release. A pure function from the released key,
// its modifiers and the mode flags to the actions the frame loop carries out, so every rule is
// testable without a window. Key codes and modifier bits are SDL's.

#include <cstdint>
#include <optional>

namespace velloran {

struct KeyContext {
    bool playerMode = false;
    bool editorVisible = false;
    bool editorOpened = false;
    float currentBeat = 0.0f;  // the beat at the moment of the key (earlier keys may have moved it)
    float cueBeat = 0.0f;
};

struct KeyActions {
    bool quit = false;               // Escape before the editor was ever opened
    bool toggleEditor = false;       // Ctrl+T in editor mode (also marks the editor as opened)
    bool togglePlay = false;         // Ctrl+Space
    std::optional<float> seekTo;     // Ctrl+Home, Ctrl+Page Up/Down, Ctrl+Left/Right
    bool toggleFullscreen = false;   // Return in player mode without Alt
    std::optional<int32_t> ctrlKey;       // any other Ctrl key, handed to the editor
    std::optional<int32_t> ctrlShiftKey;  // any Ctrl+Shift key, handed to the editor
};

// Applies the table's rules in order to one key release.
KeyActions keyTable(int32_t keycode, uint16_t modifiers, const KeyContext& context);

}  // namespace velloran
