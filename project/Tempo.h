#pragma once
// The project's tempo values that the clock reads: end beat, beats per minute, the beat offset
// of the music, and whether playback is paused (never saved).

namespace velloran {

struct Tempo {
    float bpm = 130.0f;
    float beatOffset = 0.5f;
    float endBeat = 480.0f;
    bool paused = false;
};

}  // namespace velloran
