#include "app/FramePacer.h"

#include <cmath>

namespace velloran {

void FramePacer::setMode(Mode mode, double refreshHz) {
    mode_ = mode;
    const bool plausible = std::isfinite(refreshHz) && refreshHz >= 10.0 && refreshHz <= 1000.0;
    period_ = 1.0 / (plausible ? refreshHz : DefaultRefreshHz);
    swapDoesNotWait_ = false;
    quickFrames_ = 0;
    started_ = false;
}

double FramePacer::afterSwap(double now, double swapSeconds) {
    const bool first = !started_;
    const double interval = now - lastSwapEnd_;
    started_ = true;
    lastSwapEnd_ = now;
    if (mode_ == Mode::Free) return 0.0;

    if (mode_ == Mode::Vsync && !swapDoesNotWait_) {
        // A swap that waits for the display cannot end frames faster than it refreshes.
        const bool quick = !first && swapSeconds < period_ / 8 && interval < period_ * 0.75;
        quickFrames_ = quick ? quickFrames_ + 1 : 0;
        if (quickFrames_ < QuickFramesToPace) return 0.0;
        swapDoesNotWait_ = true;
        nextFrame_ = now;
    }
    if (first) nextFrame_ = now;
    nextFrame_ += period_;
    if (nextFrame_ > now) return nextFrame_ - now;
    // A late frame begins the next one at once. One later than a whole refresh starts the pace
    // again from now, rather than letting a burst of unpaced frames catch up.
    if (now - nextFrame_ > period_) nextFrame_ = now;
    return 0.0;
}

}  // namespace velloran
