#include "app/KeyTable.h"

#include <SDL_keycode.h>

#include "app/Clock.h"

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
        switch (key) {
            case SDLK_t: actions.toggleEditor = true; break;
            case SDLK_SPACE: actions.togglePlay = true; break;
            case SDLK_HOME: actions.seekTo = context.cueBeat; break;
            case SDLK_PAGEUP: actions.seekTo = stepBackTarget(b, 16.0f); break;
            case SDLK_PAGEDOWN: actions.seekTo = stepForwardTarget(b, 16.0f); break;
            case SDLK_LEFT: actions.seekTo = stepBackTarget(b, 2.0f); break;
            case SDLK_RIGHT: actions.seekTo = stepForwardTarget(b, 2.0f); break;
            // With Shift the key belongs to the Ctrl+Shift table alone: Ctrl+Shift+S opens the
            // shader editor and must not also save over the project's files.
            default:
                if (!shift) actions.ctrlKey = key;
                break;
        }
    }

    if (key == SDLK_RETURN && context.playerMode && !alt) actions.toggleFullscreen = true;

    if (ctrl && shift && editorMode) actions.ctrlShiftKey = key;
    return actions;
}

}  // namespace velloran
