#pragma once
// The project's tempo values that the clock reads: end beat, beats per minute, the beat offset
// of the music, and whether playback is paused (never saved).

#include <optional>
#include <string>

namespace velloran {

struct Tempo {
    float bpm = 130.0f;
    float beatOffset = 0.5f;
    float endBeat = 480.0f;
    bool paused = false;
};

// The values a project may hold, so that every time, frame and sample count derived from them
// stays far inside 64-bit arithmetic (a span of the longest project at the slowest tempo is a
// few million years of frames away from overflow). Saves and the editor keep to them, and a
// binary project outside them is refused.
inline constexpr float MinBpm = 0.01f;
inline constexpr float MaxBpm = 100000.0f;
inline constexpr float MaxEndBeat = 10000000.0f;     // above 0
inline constexpr float MaxBeatOffset = 10000000.0f;  // either way

// What is wrong with the tempo, naming the field by its saved key ("bpm is 1e-45, outside 0.01
// to 100000"), or nothing.
std::optional<std::string> tempoProblem(const Tempo& tempo);

}  // namespace velloran
