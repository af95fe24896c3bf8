// What an event does at a beat: font-texture texts, user uniforms and camera, and the draw,
// play or forward of `render`. The event's forms and curves live in Event.cpp.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Diagnostics.h"
#include "audio/AudioSample.h"
#include "render/Camera.h"
#include "render/Effect.h"
#include "render/LiveValues.h"
#include "render/RenderContext.h"
#include "render/FontTexture.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// Entering and leaving the groups whose group events are being rendered right now (the frame's
// `RenderContext::groupsRendering`, outermost first). A group event whose group is already on
// that path would render itself without end, so it draws nothing.
class GroupPath {
public:
    // Enters `group`; false (and nothing entered) when it is already being rendered or the
    // nesting is absurdly deep.
    static bool enter(RenderContext& context, EventGroup& group) {
        auto& path = context.groupsRendering;
        if (std::find(path.begin(), path.end(), &group) != path.end()) {
            report(group, "renders itself through its group events; the inner group event draws nothing");
            return false;
        }
        if (path.size() >= MaxDepth) {
            report(group, "is nested more than 64 group events deep; the innermost draws nothing");
            return false;
        }
        path.push_back(&group);
        return true;
    }
    static void leave(RenderContext& context) { context.groupsRendering.pop_back(); }

private:
    static constexpr std::size_t MaxDepth = 64;

    static void report(EventGroup& group, const char* problem) {
        if (group.cycleReported) return;
        group.cycleReported = true;
        notice("Event group \"%s\" %s", group.name.c_str(), problem);
    }
};

// Leaves the group again however the members' rendering ends.
struct GroupScope {
    RenderContext& context;
    ~GroupScope() { GroupPath::leave(context); }
};

// Whether a live value still stands in for the curve `list` (relative beats `relativeNow` now):
// always with hold; otherwise until the curve passes a key after the value arrived. The frame
// beat and the curve's own beat run at the same pace (a group only shifts time), so the beats
// elapsed since the value arrived place that moment on the curve too.
bool liveValueStands(const LiveValue& live, const ControlPointList* list, float relativeNow, float frameBeat) {
    if (live.hold) return true;
    const float elapsed = frameBeat - live.sinceBeat;
    if (elapsed < 0.0f) return false;  // played back to before it arrived
    if (!list) return true;
    const float arrived = relativeNow - elapsed;
    for (const ControlPoint& point : list->points) {
        if (point.beat > arrived && point.beat <= relativeNow) return false;
    }
    return true;
}

}  // namespace

void Event::updateFontTextures(float beat, Event* parent) {
    if (type != EventType::Effect || !effect) return;
    const bool inside = beat >= startBeat && beat <= endBeat;
    for (FontTexture* texture : effect->fontTextures) {
        if (!texture) continue;
        if (!inside) {
            if (!texture->currentText.empty()) texture->setText("");
            continue;
        }
        if (parent) {
            const std::string key = name + "." + texture->name;
            if (const ControlPointList* override = parent->findVariable(key)) {
                const float parentBeat = (beat - startBeat) + parent->startBeat;
                texture->setText(override->points.empty() ? std::string()
                                                          : parent->textAt(key, parentBeat, texture->charsPerBeat));
                continue;
            }
        }
        const ControlPointList* own = findVariable(texture->name);
        if (!own || own->points.empty()) {
            texture->setText(texture->previewText);
        } else {
            texture->setText(textAt(texture->name, beat, texture->charsPerBeat));
        }
    }
}

void Event::applyUniforms(float beat, Event* parent, const RenderContext* context) {
    if (type != EventType::Effect || !effect || !effect->program) return;
    const bool inside = beat >= startBeat && beat <= endBeat;
    const LiveValues* live = context && context->live && !context->live->empty() ? context->live : nullptr;
    // A member rendered through a group event takes the group event's "member.uniform"
    // variable when there is one; otherwise its own variable. Playing never adds variables:
    // a missing one sends the default, like an empty one. A live value for the variable that
    // applies (or else for the effect's uniform) stands in for the curve while it stands.
    auto valueOf = [&](const UniformDef& definition) {
        if (parent) {
            const std::string key = name + "." + definition.name;
            const ControlPointList* override = parent->findVariable(key);
            const float parentBeat = (beat - startBeat) + parent->startBeat;
            // The group event's live "member.uniform" comes first, with or without an override;
            // without one, the member's own curve is the one whose keys it gives way to.
            if (live) {
                const LiveValue* value = live->variable(parent->name, key);
                const bool stands =
                    value &&
                    (override
                         ? liveValueStands(*value, override, parentBeat - parent->startBeat, context->beat)
                         : liveValueStands(*value, findVariable(definition.name), beat - startBeat, context->beat));
                if (stands) return value->value;
            }
            if (override) {
                if (live) {
                    const LiveValue* value = live->uniform(effect->name, definition.name);
                    if (value && liveValueStands(*value, override, parentBeat - parent->startBeat, context->beat))
                        return value->value;
                }
                if (override->points.empty()) return definition.defaultValue;
                return parent->valueAt(*override, parentBeat);
            }
        }
        const ControlPointList* list = findVariable(definition.name);
        if (live) {
            const LiveValue* value = live->variable(name, definition.name);
            if (!value) value = live->uniform(effect->name, definition.name);
            if (value && liveValueStands(*value, list, beat - startBeat, context->beat)) return value->value;
        }
        return !list || list->points.empty() ? definition.defaultValue : valueAt(*list, beat);
    };
    for (const auto& definition : effect->program->uniformDefs) {
        if (!definition || definition->location == -1) continue;
        glUniform1f(definition->location, inside ? valueOf(*definition) : definition->defaultValue);
    }

    // The scene's own camera, even when the scene is linked to another scene's camera. The
    // curves drive the camera that draws; the saved camera keeps what the user set.
    Scene* scene = effect->scene;
    if (!scene || !scene->camera) return;
    for (std::size_t i = 0; i < cameraVariableNames.size(); ++i) {
        const ControlPointList* list = findVariable(cameraVariableNames[i]);
        const LiveValue* value = live ? live->variable(name, cameraVariableNames[i]) : nullptr;
        if (value && inside && liveValueStands(*value, list, beat - startBeat, context->beat)) {
            scene->animateCameraField(i, value->value);
        } else if (list) {
            scene->animateCameraField(i, valueAt(*list, beat));
        }
    }
}

void Event::countFrame(const RenderContext& context, float beat, bool paused) {
    if (context.serial == 0) {  // a single draw: the frame is what the caller says
        framesDrawn_ = context.frame;
        holding_ = false;
        return;
    }
    if (drawnInFrame_ == context.serial) return;  // drawn again this frame, through another group
    const bool continues = drawnInFrame_ + 1 == context.serial && beat >= drawnAtBeat_;
    const ShaderProgram* program = effect ? effect->program : nullptr;
    const uint32_t links = program ? program->linkCount() : 0;
    holding_ = continues && paused && beat == drawnAtBeat_ && program == drawnProgram_ && links == drawnLinks_;
    drawnProgram_ = program;
    drawnLinks_ = links;
    if (!continues) framesDrawn_ = 0;
    else if (!holding_) ++framesDrawn_;
    drawnInFrame_ = context.serial;
    drawnAtBeat_ = beat;
}

Effect* Event::render(RenderContext& context, float beat, bool paused, Event* parent) {
    switch (type) {
        case EventType::Effect: {
            if (!effect) return nullptr;
            countFrame(context, beat, paused);
            const int32_t frame = context.frame;
            const bool hold = context.holdBufferPasses;
            context.frame = framesDrawn_;
            context.holdBufferPasses = holding_;
            effect->drawForEvent(context, [&](ShaderProgram&) { applyUniforms(beat, parent, &context); });
            context.frame = frame;
            context.holdBufferPasses = hold;
            return effect;
        }
        case EventType::AudioSample:
            if (audioSample && !paused) audioSample->play();
            return nullptr;
        case EventType::Group: {
            if (!group || group->events.empty()) return nullptr;
            if (!GroupPath::enter(context, *group)) return nullptr;
            const GroupScope scope{context};
            Effect* result = nullptr;
            const float local = (beat - startBeat) + group->baseBeat();
            for (Event* member : group->events) {
                if (member && member->startBeat <= local && local < member->endBeat) {
                    if (Effect* drawn = member->render(context, local, paused, this)) result = drawn;
                }
            }
            return result;
        }
        default: return nullptr;
    }
}

}  // namespace velloran
