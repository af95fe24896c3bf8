#include "app/DisplaySync.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace velloran {

namespace {

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The refresh rate of the display the window is on; 0 when the system does not say.
int windowRefreshHz(SDL_Window* window) {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) return mode.refresh_rate;
    return 0;
}

// Adaptive vsync (a late frame shows at once rather than a refresh later), else plain vsync.
int requestSwapInterval(bool vsync) {
    if (!vsync) {
        SDL_GL_SetSwapInterval(0);
        return 0;
    }
    if (SDL_GL_SetSwapInterval(-1) == 0) return -1;
    if (SDL_GL_SetSwapInterval(1) == 0) return 1;
    return 0;
}

}  // namespace

DisplaySync::DisplaySync(SDL_Window* window) : window_(window) {}

void DisplaySync::want(bool vsync) {
    const int refresh = windowRefreshHz(window_);
    if (applied_ && vsync == wanted_ && refresh == refreshHz_) return;
    applied_ = true;
    wanted_ = vsync;
    refreshHz_ = refresh;
    interval_ = requestSwapInterval(vsync);
    const FramePacer::Mode mode = !vsync           ? FramePacer::Mode::Free
                                  : interval_ != 0 ? FramePacer::Mode::Vsync
                                                   : FramePacer::Mode::Sleep;
    pacer_.setMode(mode, refresh);
}

void DisplaySync::swap() {
    const double before = secondsNow();
    SDL_GL_SwapWindow(window_);
    const double after = secondsNow();
    const double sleep = pacer_.afterSwap(after, after - before);
    if (sleep > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
}

}  // namespace velloran
