/*
 * Decides what a key means, without side effects: keyTable maps a released key to actions, while
 * isFieldKey and isShortcutKey say who owns a key when it goes down. The two ownership tests
 * overlap, so their caller's order settles who wins. keyTable knows nothing of text focus; keys a
 * field owns have to be held back before it is called.
 */
#include "app/KeyTable.h"

#include <SDL_keycode.h>

#include "editor/Shortcuts.h"
#include "session/Clock.h"

namespace velloran {

KeyActions keyTable(int32_t key, uint16_t modifiers, const KeyContext& context) {
    KeyActions actions;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool editorMode = !context.playerMode;
    const float b = context.currentBeat;

    if (key == SDLK_ESCAPE && !context.editorVisible && !context.editorOpened) actions.quit = true;

    if (ctrl && editorMode) {
        // Ctrl+T is matched before the transport shortcuts, and neither of them reaches ctrlKey.
        if (key == SDLK_t) {
            actions.toggleEditor = true;
        } else if (const auto transport = transportShortcutFor(key)) {
            switch (transport->action) {
                case TransportKey::TogglePlay: actions.togglePlay = true; break;
                case TransportKey::Cue: actions.seekTo = context.cueBeat; break;
                case TransportKey::ScrubBack:
                case TransportKey::PreviousCuepoint: actions.seekTo = stepBackTarget(b, transport->beats); break;
                case TransportKey::ScrubForward:
                case TransportKey::NextCuepoint: actions.seekTo = stepForwardTarget(b, transport->beats); break;
                case TransportKey::Count: break;
            }
        } else if (!shift) {
            // With Shift the key belongs to the Ctrl+Shift table alone: Ctrl+Shift+S opens the
            // shader editor and must not also save over the project's files.
            actions.ctrlKey = key;
        }
    }

    if (key == SDLK_RETURN && context.playerMode && !alt) actions.toggleFullscreen = true;

    // Independent of the branch above: a transport key with Ctrl+Shift sets both its transport
    // action and ctrlShiftKey.
    if (ctrl && shift && editorMode) actions.ctrlShiftKey = key;
    return actions;
}

namespace {

bool isModifierKey(int32_t key) {
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI: return true;
        default: return false;
    }
}

}  // namespace

bool isFieldKey(int32_t key, uint16_t modifiers, TextFocus focus) {
    // Alt combinations are left to the other rules, whatever the key.
    if (focus == TextFocus::None || (modifiers & KMOD_ALT) != 0) return false;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    switch (key) {
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_HOME:
        case SDLK_END:
        case SDLK_BACKSPACE:
        case SDLK_DELETE:
        case SDLK_INSERT: return true;
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return !ctrl;  // Ctrl+Space plays and Ctrl+Return switches full screen while typing too
        case SDLK_a:
        case SDLK_c:
        case SDLK_v:
        case SDLK_x:
        case SDLK_z:
        // With Shift added, as in Ctrl+Shift+Z, the key is not the field's and goes on to
        // ctrlShiftKey.
        case SDLK_y: return ctrl && !shift;
        case SDLK_UP:
        case SDLK_DOWN:
        case SDLK_PAGEUP:
        case SDLK_PAGEDOWN: return focus == TextFocus::Block;
        case SDLK_TAB: return focus == TextFocus::Block && !ctrl;
        default: return false;
    }
}

bool isShortcutKey(int32_t key, uint16_t modifiers, bool playerMode) {
    // A held Ctrl reports KMOD_CTRL for itself, so without the modifier test pressing it alone
    // would count as a shortcut and pause the navigation that Ctrl+Tab needs.
    if (playerMode || isModifierKey(key)) return false;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if (ctrl) return key != SDLK_TAB;
    // Shift makes no difference here. keyTable has no action for Space without Ctrl; claiming it
    // keeps it from the UI's navigation.
    return key == SDLK_SPACE && (modifiers & KMOD_ALT) == 0;
}

}  // namespace velloran
