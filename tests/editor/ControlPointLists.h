#pragma once
// Control-point lists written as (beat, value) pairs, for the event manager's tests.

#include <utility>
#include <vector>

#include "timeline/ControlPoint.h"

namespace velloran::test {

inline ControlPointList listOf(std::vector<std::pair<float, float>> points,
                               InterpolationMode mode = InterpolationMode::Linear) {
    ControlPointList list;
    list.mode = mode;
    for (auto [beat, value] : points) list.points.push_back(ControlPoint{beat, value, {}});
    return list;
}

inline std::vector<float> beatsOf(const ControlPointList& list) {
    std::vector<float> beats;
    for (const ControlPoint& p : list.points) beats.push_back(p.beat);
    return beats;
}

}  // namespace velloran::test
