#pragma once
// A report on a loaded project for scripts and build pipelines: what it holds and what is wrong
// with it (resource files that cannot be opened, references that match nothing, group cycles,
// duplicate names, repeated identities, and shaders that do not build when the project was
// loaded with a GL context).

#include <optional>
#include <string>
#include <vector>

namespace velloran {

class Demo;

struct ProjectReport {
    std::vector<std::pair<std::string, size_t>> counts;  // collection key and size, in record order
    float endBeat = 0, bpm = 0, beatOffset = 0;
    std::vector<std::string> problems;
    // Effects that draw from earlier frames, and the beat from which a render that starts later
    // replays frames unseen (project/FrameHistory.h).
    std::vector<std::string> historyEffects;
    std::optional<float> warmUpFromBeat;
};

ProjectReport inspectProject(const Demo& demo);
// The report as text, one fact per line.
std::string formatReport(const ProjectReport& report);

}  // namespace velloran
