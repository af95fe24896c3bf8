#pragma once
// The frame loop's swap: asks the driver to wait for the display (adaptive vsync where it has
// it, plain vsync otherwise) and, through FramePacer, sleeps to the display's refresh rate
// where the swap waits for nothing.

#include "app/FramePacer.h"

struct SDL_Window;

namespace velloran {

class DisplaySync {
public:
    explicit DisplaySync(SDL_Window* window);

    // Whether frames should wait for the display; the swap interval is set again only when the
    // wish or the display's refresh rate changed.
    void want(bool vsync);
    // Swaps the window's buffers, then sleeps as long as the pace asks.
    void swap();

    const FramePacer& pacer() const { return pacer_; }
    // The swap interval the driver took: -1 adaptive, 1 plain, 0 none.
    int swapInterval() const { return interval_; }

private:
    SDL_Window* window_;
    FramePacer pacer_;
    bool applied_ = false;
    bool wanted_ = false;
    int refreshHz_ = 0;
    int interval_ = 0;
};

}  // namespace velloran
