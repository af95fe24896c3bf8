#pragma once
// How long the frame loop waits after a swap so that it shows one picture per display refresh.
// The loop asks the driver to wait for the display (vsync); a driver that gives no such wait
// (a swap that returns at once, as on a virtual display) is found out from the frames
// themselves, and the wait is then a sleep to the next refresh. Times are seconds on a steady
// clock; no window is needed, so the tests feed it made-up swaps.
//
// The beat never comes from here: the clock reads the time, so picture and music stay locked
// whatever the refresh rate and however many frames are shown.

#include <cstdint>

namespace velloran {

class FramePacer {
public:
    // Unknown refresh rates (0, or nonsense) count as 60 Hz.
    static constexpr double DefaultRefreshHz = 60.0;
    // Consecutive frames that came faster than the display refreshes, each with a swap that
    // returned at once, before the swap is taken to wait for nothing.
    static constexpr int QuickFramesToPace = 10;

    enum class Mode : uint8_t {
        Free,   // no wait at all: vsync switched off
        Vsync,  // the driver was asked to wait for the display
        Sleep,  // the driver cannot wait: sleep to the refresh rate from the first frame
    };

    // A new mode or refresh rate starts over: the next frame sets the pace.
    void setMode(Mode mode, double refreshHz);

    // A frame's swap ended at `now` after taking `swapSeconds`. Returns how long to sleep
    // before the next frame begins (0: begin at once).
    double afterSwap(double now, double swapSeconds);

    Mode mode() const { return mode_; }
    double period() const { return period_; }
    // True when the loop sleeps to the refresh rate (Sleep, or a Vsync that was found not to wait).
    bool sleeping() const { return mode_ == Mode::Sleep || (mode_ == Mode::Vsync && swapDoesNotWait_); }

private:
    Mode mode_ = Mode::Free;
    double period_ = 1.0 / DefaultRefreshHz;
    bool swapDoesNotWait_ = false;
    int quickFrames_ = 0;
    bool started_ = false;
    double lastSwapEnd_ = 0.0;
    double nextFrame_ = 0.0;  // when the next frame's swap is due, while sleeping
};

}  // namespace velloran
