/*
 * Turns key codes into menu text and looks up the transport keys in one constant table. The table
 * is indexed by action for labels and searched by key code for dispatch, so both directions read
 * the same rows. A compile-time check ties the row order to the enum, which the indexing relies
 * on.
 */
#include "editor/Shortcuts.h"

#include <cctype>

#include <SDL_keycode.h>

namespace velloran {

namespace {

std::string keyName(int32_t keycode) {
    switch (keycode) {
        case SDLK_RETURN: return "Return";
        case SDLK_SPACE: return "Space";
        case SDLK_HOME: return "Home";
        case SDLK_END: return "End";
        case SDLK_LEFT: return "LeftArrow";
        case SDLK_RIGHT: return "RightArrow";
        case SDLK_UP: return "UpArrow";
        case SDLK_DOWN: return "DownArrow";
        case SDLK_PAGEUP: return "PgUp";
        case SDLK_PAGEDOWN: return "PgDn";
        default: break;
    }
    // The range test comes first because std::isprint accepts only unsigned char values and EOF,
    // while SDL's codes for keys without a character are far larger. Letters have lowercase codes,
    // so 's' becomes "S".
    if (keycode > 0 && keycode < 128 && std::isprint(keycode))
        return std::string(1, static_cast<char>(std::toupper(keycode)));
    return "#" + std::to_string(keycode);  // no key the shortcuts use
}

using TransportTable = std::array<TransportShortcut, static_cast<std::size_t>(TransportKey::Count)>;

constexpr TransportTable TransportRows{{
    {TransportKey::TogglePlay, SDLK_SPACE, 0.0f},
    {TransportKey::Cue, SDLK_HOME, 0.0f},
    {TransportKey::ScrubBack, SDLK_LEFT, 2.0f},
    {TransportKey::ScrubForward, SDLK_RIGHT, 2.0f},
    {TransportKey::PreviousCuepoint, SDLK_PAGEUP, 16.0f},
    {TransportKey::NextCuepoint, SDLK_PAGEDOWN, 16.0f},
}};

// A forgotten row is caught too: the array's size comes from Count, so a missing last element is
// zero-initialised and its action 0 differs from its index.
constexpr bool rowsFollowTheEnum(const TransportTable& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].action) != i) return false;
    return true;
}
static_assert(rowsFollowTheEnum(TransportRows), "the transport shortcuts are listed in TransportKey's order");

}  // namespace

std::string shortcutLabel(int32_t keycode, bool shift) {
    return std::string(shift ? "Ctrl+Shift+" : "Ctrl+") + keyName(keycode);
}

const TransportTable& transportShortcuts() { return TransportRows; }

// `action` must be a real key, not Count, which is one past the last row.
const TransportShortcut& transportShortcut(TransportKey action) {
    return TransportRows[static_cast<std::size_t>(action)];
}

// Compares the key code alone; checking modifiers is left to the caller.
std::optional<TransportShortcut> transportShortcutFor(int32_t keycode) {
    for (const TransportShortcut& row : TransportRows)
        if (row.keycode == keycode) return row;
    return std::nullopt;
}

std::string transportLabel(TransportKey action) { return shortcutLabel(transportShortcut(action).keycode); }

}  // namespace velloran
