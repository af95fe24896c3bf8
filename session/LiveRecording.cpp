#include "session/LiveRecording.h"

#include <algorithm>
#include <optional>

#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

// The variables a take wrote, as they were before and after.
class TakeStep final : public ProjectUndoStep {
public:
    struct Change {
        Event* event;  // lives as long as an entry can reach it
        std::string variable;
        std::optional<ControlPointList> before;  // none: the variable did not exist
        ControlPointList after;
    };
    explicit TakeStep(std::vector<Change> changes) : changes_(std::move(changes)) {}
    // A variable that the take created is erased again, not left behind with an empty point list,
    // so findVariable gives the same answer as before the take.
    void undo(Demo& demo) override {
        for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
            if (change->before) change->event->controlPoints[change->variable] = *change->before;
            else change->event->controlPoints.erase(change->variable);
        }
        markChanged(demo);
    }
    void redo(Demo& demo) override {
        for (const Change& change : changes_) change.event->controlPoints[change.variable] = change.after;
        markChanged(demo);
    }
    // Counts capacity, not size, because reserved but unused room in the lists is memory the step
    // holds too.
    std::size_t heldBytes() const override {
        std::size_t bytes = 0;
        for (const Change& change : changes_) {
            bytes += change.variable.capacity() + change.after.points.capacity() * sizeof(ControlPoint);
            if (change.before) bytes += change.before->points.capacity() * sizeof(ControlPoint);
        }
        return bytes;
    }

private:
    std::vector<Change> changes_;
};

Event* eventNamed(Demo& demo, const std::string& name) {
    for (const auto& event : demo.events)
        if (event && event->name == name) return event.get();
    return nullptr;
}

}  // namespace

void LiveTake::add(const std::string& event, const std::string& variable, float beat, float value) {
    // Only the newest pair is compared, so values of one frame must arrive one after another to
    // replace each other. Beats may jump backwards between calls, since commit sorts them.
    auto& frames = values_[{event, variable}];
    if (!frames.empty() && frames.back().first == beat) frames.back().second = value;
    else frames.emplace_back(beat, value);
}

std::unique_ptr<ProjectUndoStep> LiveTake::commit(Demo& demo) {
    std::vector<TakeStep::Change> changes;
    for (const auto& [key, frames] : values_) {
        Event* event = eventNamed(demo, key.first);
        if (!event) continue;
        std::vector<ControlPoint> recorded;
        for (const auto& [beat, value] : frames) {
            if (beat < event->startBeat || beat > event->endBeat) continue;
            recorded.push_back(ControlPoint{beat - event->startBeat, value, {}});
        }
        if (recorded.empty()) continue;
        std::sort(recorded.begin(), recorded.end(),
                  [](const ControlPoint& a, const ControlPoint& b) { return a.beat < b.beat; });
        const float first = recorded.front().beat, last = recorded.back().beat;

        TakeStep::Change change{event, key.second, std::nullopt, {}};
        if (const ControlPointList* existing = event->findVariable(key.second)) change.before = *existing;
        ControlPointList after = change.before ? *change.before : ControlPointList{};
        std::erase_if(after.points,
                      [&](const ControlPoint& point) { return point.beat >= first && point.beat <= last; });
        after.points.insert(after.points.end(), recorded.begin(), recorded.end());
        std::stable_sort(after.points.begin(), after.points.end(),
                         [](const ControlPoint& a, const ControlPoint& b) { return a.beat < b.beat; });
        change.after = after;
        event->controlPoints[key.second] = std::move(after);
        changes.push_back(std::move(change));
    }
    values_.clear();
    if (changes.empty()) return nullptr;
    markChanged(demo);
    return std::make_unique<TakeStep>(std::move(changes));
}

}  // namespace velloran
