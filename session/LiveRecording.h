#pragma once
// A take: the values live controllers gave the bound event variables while "Record" was on and
// the demo played, at most one per variable and frame, written into the variables as control
// points when the take ends, as one edit that one undo takes back.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/EditHistory.h"

namespace velloran {

class Demo;

class LiveTake {
public:
    // The value of variable `variable` of event `event` in the frame at `beat`. A later value
    // of the same frame (the same beat) replaces the earlier one.
    void add(const std::string& event, const std::string& variable, float beat, float value);
    bool empty() const { return values_.empty(); }
    void clear() { values_.clear(); }

    // Writes the take into `demo`: for each variable, the points it already had inside the
    // take's span of beats give way to the recorded ones, and the points end sorted by beat.
    // Values that fell outside their event's span, or whose event is gone, are left out.
    // Returns the step that takes it back and brings it back again (null when nothing was
    // written); the take is empty afterwards.
    std::unique_ptr<ProjectUndoStep> commit(Demo& demo);

private:
    // (event, variable) -> (frame beat, value), in frame order.
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<float, float>>> values_;
};

}  // namespace velloran
