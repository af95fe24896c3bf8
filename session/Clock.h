#pragma once
// The beat clock: how music time and beats relate. Both directions are computed in single
// precision in a fixed order so that every build and platform lands on the same millisecond.

#include <cstdint>

namespace velloran {

// Music time of beat b in whole milliseconds: trunc((b + offset) * 60000 / bpm).
// Values outside the 32-bit range (or not a number) saturate instead of being undefined.
int32_t musicMsOfBeat(float beat, float bpm, float beatOffset);

// Beat at tick count `ticks` while running: (ticks - startTicks) * bpm / 60000 - offset, where
// the tick difference is taken modulo 2^32 (it survives the tick counter wrapping) and read as
// signed, so a start tick slightly in the future gives a beat just before the start.
float beatOfTicks(uint32_t ticks, uint32_t startTicks, float bpm, float beatOffset);

// Start of the previous / next cell of `step` beats (the 2- and 16-beat steps).
// Stepping back never goes below 0; fmod keeps the sign of the beat.
float stepBackTarget(float beat, float step);
float stepForwardTarget(float beat, float step);

// The end-of-demo rule: the player ends once the beat passes the end beat, unless the beat is
// implausibly large (10000 or more) or the editor has ever been opened.
inline constexpr float EndOfDemoBeatBound = 10000.0f;
bool endOfDemoReached(float beat, float endBeat, bool editorVisible, bool editorOpened);

// What the editor's playback does once it runs past the end beat: it goes back to the start of
// the loop event when one is set, else to the cue point when that lies inside the demo, else it
// stops at the end beat. Before the end, or paused, it carries on.
enum class EndOfPlay { CarryOn, Stop, ToCue, ToLoopStart };
EndOfPlay editorEndOfPlay(float beat, float endBeat, bool playing, bool loopEventSet, float cueBeat);

}  // namespace velloran
