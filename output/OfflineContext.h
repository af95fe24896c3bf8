#pragma once
// Where an offline render draws and decodes: SDL with a hidden window that only holds the GL
// context, the mixer on the dummy audio driver (it decodes, it never plays) and the font engine.
// Without any display, SDL's offscreen driver makes the GL context through EGL.

#include <SDL.h>

namespace velloran {

// The rate the mixer opens at: sounds decoded through it come out at this rate, and the render
// mixes its sound at it.
inline constexpr int OfflineMixRate = 44100;

// Opens all of it, or throws RenderFailure naming what could not be opened. Sets the shell's
// window, GL context and audio format.
class OfflineContext {
public:
    OfflineContext();
    ~OfflineContext();
    OfflineContext(const OfflineContext&) = delete;
    OfflineContext& operator=(const OfflineContext&) = delete;

    // The largest width and height a framebuffer of this GL can have.
    static int sizeLimit();

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

}  // namespace velloran
