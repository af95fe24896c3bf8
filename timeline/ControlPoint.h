#pragma once
// Control points: the keys of an event's variables, and how a variable is evaluated at a beat.
// Pure data and maths; no GL.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

enum InterpolationMode : int32_t {
    LastValue = 0,
    Linear = 1,
    Smooth = 2,
};

// Labels of the modes in the editors, indexed by mode.
inline constexpr std::array<const char*, 3> InterpolationModeLabels = {"Last value", "Linear", "Smooth"};

struct ControlPoint {
    float beat = 0.0f;   // relative to the event's start
    float value = 0.0f;
    std::string text;    // non-empty for a text point
};

// One variable of an event: its points in stored order (never sorted implicitly).
struct ControlPointList {
    std::vector<ControlPoint> points;
    int32_t mode = Linear;  // a list created on demand interpolates linearly
    bool repeat = false;    // neighbour lookups wrap around the ends
};

// Names of the camera variables, in the order of the camera's nine floats (position, direction, up).
inline constexpr std::array<std::string_view, 9> cameraVariableNames = {
    "camera_position_x",  "camera_position_y",  "camera_position_z",
    "camera_direction_x", "camera_direction_y", "camera_direction_z",
    "camera_up_x",        "camera_up_y",        "camera_up_z",
};

// Value of a variable at an absolute beat for an event spanning [spanStart, spanEnd]
// (both ends inside). Outside the span, before the first point, or for an unknown mode: 0.
float curveValueAt(const ControlPointList& list, float spanStart, float spanEnd, float beat);

// Text of a text variable at an absolute beat, revealed `charactersPerBeat` characters per beat
// between a point and the next one (-1: the whole text at once).
std::string curveTextAt(const ControlPointList& list, float spanStart, float spanEnd, float beat,
                        int32_t charactersPerBeat);

}  // namespace velloran
