#pragma once
// The project root: every object of the current demo and its tempo.

#include "app/Transport.h"

namespace velloran {

class Demo {
public:
    Tempo tempo;  // bpm, beat offset, end beat and the paused flag

    // Draws the project at `beat` into the current viewport.
    void renderAtBeat(float beat);
    // Renders every effect once so shaders and captures are ready before the first frame.
    void primeEffects();
};

}  // namespace velloran
