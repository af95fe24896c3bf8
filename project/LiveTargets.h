#pragma once
// What a live controller can drive in a project: the user uniforms of each effect, and the
// value variables of each event (an effect event's uniforms by name, a group event's
// "member.uniform" overrides), each with the slider range of its uniform definition.

#include <optional>
#include <string>
#include <vector>

#include "project/LiveSettings.h"

namespace velloran {

class Demo;

struct LiveTargetRange {
    float minValue = 0.0f;
    float maxValue = 1.0f;
};

// The range of `target` in `demo`, or none when the project has no such effect uniform or
// event variable (a name that matches nothing, an event whose effect lacks the uniform).
std::optional<LiveTargetRange> liveTargetRange(Demo& demo, const LiveTarget& target);

// Every target of the project, events first (in list order, each event's variables in its
// uniforms' order), then effects.
std::vector<LiveTarget> liveTargets(Demo& demo);

}  // namespace velloran
