/*
 * Answers two questions about live control: what range one target has, and which targets the
 * project offers. Both end at the uniform definitions of an effect's program: an effect target
 * goes there directly, an event through its effect, a group through its members' effects. Nothing
 * is cached, so an answer holds only for the project as it stood at the call.
 */
#include "project/LiveTargets.h"

#include "project/Demo.h"
#include "render/Effect.h"
#include "render/ShaderProgram.h"
#include "render/UniformDef.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// Accepts a null effect or one without a program, so callers pass on whatever their lookup gave.
// The pointer returned belongs to the program's list and must not be kept.
const UniformDef* uniformOf(const Effect* effect, const std::string& name) {
    if (!effect || !effect->program) return nullptr;
    for (const auto& definition : effect->program->uniformDefs)
        if (definition && definition->name == name) return definition.get();
    return nullptr;
}

template <class T>
T* byName(const std::vector<std::unique_ptr<T>>& collection, const std::string& name) {
    for (const auto& object : collection)
        if (object && object->name == name) return object.get();
    return nullptr;
}

// In a group, the first effect event with the member's name decides: when its effect lacks the
// uniform the result is null, and later members of that name are not tried.
const UniformDef* variableUniform(const Event& event, const std::string& variable) {
    if (event.type == EventType::Effect) return uniformOf(event.effect, variable);
    if (event.type != EventType::Group || !event.group) return nullptr;
    const std::size_t dot = variable.find('.');
    if (dot == std::string::npos) return nullptr;
    // For "logo.speed" the dot is at 4, which gives member "logo" and uniform "speed".
    const std::string member = variable.substr(0, dot), uniform = variable.substr(dot + 1);
    for (const Event* candidate : event.group->events) {
        if (candidate && candidate->type == EventType::Effect && candidate->name == member)
            return uniformOf(candidate->effect, uniform);
    }
    return nullptr;
}

LiveTargetRange rangeOf(const UniformDef& definition) { return {definition.minValue, definition.maxValue}; }

}  // namespace

std::optional<LiveTargetRange> liveTargetRange(Demo& demo, const LiveTarget& target) {
    if (target.kind == LiveTargetKind::EffectUniform) {
        const UniformDef* definition = uniformOf(byName(demo.effects, target.owner), target.name);
        return definition ? std::optional(rangeOf(*definition)) : std::nullopt;
    }
    const Event* event = byName(demo.events, target.owner);
    const UniformDef* definition = event ? variableUniform(*event, target.name) : nullptr;
    return definition ? std::optional(rangeOf(*definition)) : std::nullopt;
}

std::vector<LiveTarget> liveTargets(Demo& demo) {
    std::vector<LiveTarget> targets;
    auto addUniforms = [&](const Effect* effect, LiveTargetKind kind, const std::string& owner,
                           const std::string& prefix) {
        if (!effect || !effect->program) return;
        for (const auto& definition : effect->program->uniformDefs)
            if (definition) targets.push_back({kind, owner, prefix + definition->name});
    };
    for (const auto& event : demo.events) {
        if (!event) continue;
        if (event->type == EventType::Effect)
            addUniforms(event->effect, LiveTargetKind::EventVariable, event->name, "");
        if (event->type == EventType::Group && event->group) {
            // Members "logo" and "text" that both have a uniform "speed" give "logo.speed" and
            // "text.speed", with the group event as owner of both.
            for (const Event* member : event->group->events)
                if (member && member->type == EventType::Effect)
                    addUniforms(member->effect, LiveTargetKind::EventVariable, event->name, member->name + ".");
        }
    }
    for (const auto& effect : demo.effects)
        if (effect) addUniforms(effect.get(), LiveTargetKind::EffectUniform, effect->name, "");
    return targets;
}

}  // namespace velloran
