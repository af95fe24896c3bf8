#pragma once
// An event places an effect, a sample or a group on a span of beats.

#include <string>

namespace velloran {

class Event {
public:
    std::string name;
    float startBeat = 0.0f;
    float endBeat = 0.0f;
};

}  // namespace velloran
