#include "session/Clock.h"

#include <cmath>
#include <limits>

namespace velloran {

int32_t musicMsOfBeat(float beat, float bpm, float beatOffset) {
    float ms = beat + beatOffset;
    ms = ms * 60000.0f;
    ms = ms / bpm;
    if (std::isnan(ms)) return 0;
    if (ms >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (ms <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(ms);
}

float beatOfTicks(uint32_t ticks, uint32_t startTicks, float bpm, float beatOffset) {
    // The difference is taken modulo 2^32 (the tick counter may wrap) and read as signed: a start
    // in the future (resuming at a beat before the music's start) gives a negative time instead
    // of a beat in the millions.
    float elapsed = static_cast<float>(static_cast<int32_t>(ticks - startTicks));
    float beat = elapsed * bpm;
    beat = beat / 60000.0f;
    return beat - beatOffset;
}

float stepBackTarget(float beat, float step) {
    float target = beat - std::fmod(beat, step) - step;
    return target < 0.0f ? 0.0f : target;
}

float stepForwardTarget(float beat, float step) { return beat - std::fmod(beat, step) + step; }

bool endOfDemoReached(float beat, float endBeat, bool editorVisible, bool editorOpened) {
    return beat > endBeat && beat < EndOfDemoBeatBound && !editorVisible && !editorOpened;
}

EndOfPlay editorEndOfPlay(float beat, float endBeat, bool playing, bool loopEventSet, float cueBeat) {
    if (!playing || !(beat > endBeat)) return EndOfPlay::CarryOn;
    if (loopEventSet) return EndOfPlay::ToLoopStart;
    if (cueBeat > 0.0f && cueBeat < endBeat) return EndOfPlay::ToCue;
    return EndOfPlay::Stop;
}

}  // namespace velloran
