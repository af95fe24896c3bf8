#pragma once
// Which effects draw from earlier frames, and so from where a render that starts part-way (a
// chunk of a render farm) must draw frames unseen before its first one so that its pictures are
// those of one render from the start. Pure: reads the project, draws nothing.
//
// An effect draws from earlier frames when it reads its own last picture (feedback), keeps a
// picture of its own from frame to frame (a ShaderToy buffer pass), counts frames ("iFrame",
// which counts from its event's start), or reads such an effect as an input.

#include <optional>
#include <string>
#include <vector>

namespace velloran {

class Demo;

struct FrameHistory {
    std::vector<std::string> effects;  // names of the effects that draw from earlier frames
    // The earliest start of a top-level visible event that draws one of them (directly or
    // through its group); none when no event does. A render replaying every frame from there
    // has them as one render from the start has them.
    std::optional<float> fromBeat;
};

FrameHistory frameHistory(const Demo& demo);

}  // namespace velloran
