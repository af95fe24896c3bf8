/*
 * Turns key presses and releases into the bytes a ShaderToy shader samples. shaderToyKeyCode gives
 * the column, and press and release change that column's rows. endFrame has to run after the draw,
 * or the shader would miss the presses of that frame.
 */
#include "render/ShaderToyKeyboard.h"

#include <SDL_keycode.h>

namespace velloran {

void ShaderToyKeyboard::press(int keyCode) {
    // The -1 of an unmapped key is dropped here, so callers can pass it on unchecked.
    if (keyCode < 0 || keyCode >= Width) return;
    uint8_t& down = texels_[static_cast<std::size_t>(keyCode)];
    // Without this return a held key's repeats would set row 1 again and flip the toggle.
    if (down != 0) return;
    down = 255;
    // Rows lie end to end: key 65 uses bytes 65, 321 and 577.
    texels_[static_cast<std::size_t>(Width + keyCode)] = 255;
    uint8_t& toggled = texels_[static_cast<std::size_t>(2 * Width + keyCode)];
    toggled = toggled != 0 ? 0 : 255;
}

void ShaderToyKeyboard::release(int keyCode) {
    if (keyCode < 0 || keyCode >= Width) return;
    // Row 1 stays set, so a key tapped between two frames still shows as pressed once.
    texels_[static_cast<std::size_t>(keyCode)] = 0;
}

void ShaderToyKeyboard::endFrame() {
    for (int x = 0; x < Width; ++x) texels_[static_cast<std::size_t>(Width + x)] = 0;
}

int shaderToyKeyCode(int32_t key) {
    // SDL letter codes are lowercase ASCII: SDLK_c is 99 and gives 65 + 2 = 67.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    // SDL orders keypad 0 after 9, so it has its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        case SDLK_LALT:
        case SDLK_RALT: return 18;
        case SDLK_PAUSE: return 19;
        case SDLK_CAPSLOCK: return 20;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        case SDLK_KP_0: return 96;
        case SDLK_KP_MULTIPLY: return 106;
        case SDLK_KP_PLUS: return 107;
        case SDLK_KP_MINUS: return 109;
        case SDLK_KP_PERIOD: return 110;
        case SDLK_KP_DIVIDE: return 111;
        case SDLK_SEMICOLON: return 186;
        case SDLK_EQUALS: return 187;
        case SDLK_COMMA: return 188;
        case SDLK_MINUS: return 189;
        case SDLK_PERIOD: return 190;
        case SDLK_SLASH: return 191;
        case SDLK_BACKQUOTE: return 192;
        case SDLK_LEFTBRACKET: return 219;
        case SDLK_BACKSLASH: return 220;
        case SDLK_RIGHTBRACKET: return 221;
        case SDLK_QUOTE: return 222;
        default: return -1;
    }
}

}  // namespace velloran
