/*
 * Walks the effects with their inputs, then the timeline's events with their groups, to find which
 * effects depend on earlier frames and the earliest beat at which one is drawn. One
 * HistoryOfEffects serves both passes, so the event pass reuses the answers the effect pass has
 * cached. A null effect, event or group counts as drawing no history.
 */
#include "project/FrameHistory.h"

#include <algorithm>
#include <map>

#include "project/Demo.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

bool isIdentifierChar(char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "iFrame" as a word of the source (not "iFrameRate").
bool readsFrameCount(const std::string& source) {
    // In "iFrameRate" the character six places on is 'R', so the search continues. A mention
    // inside a shader comment counts too.
    for (std::size_t at = source.find("iFrame"); at != std::string::npos; at = source.find("iFrame", at + 1)) {
        const bool startsWord = at == 0 || !isIdentifierChar(source[at - 1]);
        const std::size_t after = at + 6;
        if (startsWord && (after >= source.size() || !isIdentifierChar(source[after]))) return true;
    }
    return false;
}

class HistoryOfEffects {
public:
    bool of(const Effect* effect) {
        if (!effect) return false;
        const auto found = known_.find(effect);
        if (found != known_.end()) return found->second;
        known_[effect] = false;  // a cycle adds nothing of its own
        bool history = effect->feedback || effect->floatTarget ||
                       (effect->program && readsFrameCount(effect->program->fragmentSource));
        // of(input) stands left of || so that it runs, and caches its answer, even when history is
        // already true.
        for (const Effect* input : effect->inputEffects) history = of(input) || history;
        known_[effect] = history;
        return history;
    }

private:
    std::map<const Effect*, bool> known_;
};

// path holds the groups being descended, so a group containing itself ends the recursion, while
// one used twice side by side is walked both times.
bool drawsHistory(const Event& event, HistoryOfEffects& effects, std::vector<const EventGroup*>& path) {
    if (event.type == EventType::Effect) return effects.of(event.effect);
    if (event.type != EventType::Group || !event.group) return false;
    if (std::find(path.begin(), path.end(), event.group) != path.end()) return false;
    path.push_back(event.group);
    bool history = false;
    for (const Event* member : event.group->events)
        history = (member && drawsHistory(*member, effects, path)) || history;
    path.pop_back();
    return history;
}

}  // namespace

FrameHistory frameHistory(const Demo& demo) {
    FrameHistory result;
    HistoryOfEffects effects;
    for (const auto& effect : demo.effects)
        if (effect && effects.of(effect.get())) result.effects.push_back(effect->name);
    std::vector<const EventGroup*> path;
    for (const auto& event : demo.events) {
        if (!event || !event->visible || !drawsHistory(*event, effects, path)) continue;
        if (!result.fromBeat || event->startBeat < *result.fromBeat) result.fromBeat = event->startBeat;
    }
    return result;
}

}  // namespace velloran
