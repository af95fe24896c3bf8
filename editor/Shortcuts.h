#pragma once
// The editor's keyboard shortcuts as data: the keys that move the playhead, the Ctrl commands,
// and the labels menus show for them. The labels are made from the key codes the shortcuts
// dispatch on, so a menu cannot name another key than the one that acts. Key codes are SDL's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velloran {

// The label of a Ctrl (or Ctrl+Shift) key as menus show it: "Ctrl+S", "Ctrl+Shift+S",
// "Ctrl+PgUp".
std::string shortcutLabel(int32_t keycode, bool shift = false);

// The Ctrl keys that play, pause and move the playhead in editor mode.
enum class TransportKey { TogglePlay, Cue, ScrubBack, ScrubForward, PreviousCuepoint, NextCuepoint, Count };
struct TransportShortcut {
    TransportKey action;
    int32_t keycode;
    float beats;  // how far a step moves (0 for the keys that do not step)
};
const std::array<TransportShortcut, static_cast<std::size_t>(TransportKey::Count)>& transportShortcuts();
const TransportShortcut& transportShortcut(TransportKey action);
std::optional<TransportShortcut> transportShortcutFor(int32_t keycode);
std::string transportLabel(TransportKey action);

}  // namespace velloran
