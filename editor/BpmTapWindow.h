#pragma once
// The BPM Tap window: tap along with the music and read the tempo.

namespace velloran {

struct BpmTapState;

void drawBpmTapWindow(BpmTapState& tap);

}  // namespace velloran
