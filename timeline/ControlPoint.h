#pragma once
// Control points: the keys of an event's variables, and how a variable is evaluated at a beat.
// Pure data and maths; no GL.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

// The numbers are the ones project files store; a list keeps a number it does not know (the
// editors show it as "Mode N"), so any int32_t is a value of this type.
enum class InterpolationMode : int32_t {
    LastValue = 0,
    Linear = 1,
    Smooth = 2,
    // Each point carries its own curve to the next point, as a sync tracker's keys do (see
    // RocketInterpolation); before the first point the curve holds the first point's value.
    PerKey = 3,
};

// Labels of the modes in the editors, indexed by mode.
inline constexpr std::array<const char*, 4> InterpolationModeLabels = {"Last value", "Linear", "Smooth", "Per key"};

// The curve from a point to the next one in a PerKey list, with a sync tracker's numbering.
enum RocketInterpolation : uint8_t {
    RocketStep = 0,  // the point's value until the next point
    RocketLinear = 1,
    RocketSmooth = 2,  // smoothstep: t' = t * t * (3 - 2t)
    RocketRamp = 3,    // t' = t squared
};
inline constexpr int RocketInterpolationCount = 4;
inline constexpr std::array<const char*, RocketInterpolationCount> RocketInterpolationLabels = {"Step", "Linear",
                                                                                                "Smooth", "Ramp"};
static_assert(RocketInterpolationLabels.size() == RocketRamp + 1);

// The value between two keys at `t` in [0, 1), computed in double as the tracker's player does.
double rocketSegmentValue(uint8_t interpolation, double from, double to, double t);

struct ControlPoint {
    float beat = 0.0f;  // relative to the event's start
    float value = 0.0f;
    std::string text;                    // non-empty for a text point
    uint8_t interpolation = RocketStep;  // a PerKey list's curve to the next point; else unused
    bool operator==(const ControlPoint&) const = default;
};

// One variable of an event: its points in stored order (never sorted implicitly).
struct ControlPointList {
    std::vector<ControlPoint> points;
    InterpolationMode mode = InterpolationMode::Linear;  // a list created on demand interpolates linearly
    bool repeat = false;                                 // neighbour lookups wrap around the ends
    bool operator==(const ControlPointList&) const = default;
};

// Names of the camera variables, in the order of the camera's nine floats (position, direction, up).
inline constexpr std::array<std::string_view, 9> cameraVariableNames = {
    "camera_position_x",  "camera_position_y", "camera_position_z", "camera_direction_x", "camera_direction_y",
    "camera_direction_z", "camera_up_x",       "camera_up_y",       "camera_up_z",
};

// Value of a variable at an absolute beat for an event spanning [spanStart, spanEnd]
// (both ends inside). Outside the span, before the first point, or for an unknown mode: 0.
// A PerKey list is a tracker's track: it holds its first value before the first point and its
// last one after the last point, inside the span or not, and ignores `repeat`.
float curveValueAt(const ControlPointList& list, float spanStart, float spanEnd, float beat);

// Text of a text variable at an absolute beat, revealed `charactersPerBeat` characters per beat
// between a point and the next one (-1: the whole text at once).
std::string curveTextAt(const ControlPointList& list, float spanStart, float spanEnd, float beat,
                        int32_t charactersPerBeat);

}  // namespace velloran
