#include "timeline/FramePass.h"

#include "render/Effect.h"
#include "render/RenderContext.h"
#include "timeline/Event.h"
#include "timeline/EventGroup.h"

namespace velloran {

namespace {

// The pass uses a half-open span, unlike the curves: at its end beat an event no longer draws.
bool isActive(const Event& event, float beat) { return event.startBeat <= beat && beat < event.endBeat; }

// Everything an event needs before anything is drawn: texts of its font textures and the
// captures of its effect's input effects. Hidden events are prepared too, so their textures are
// ready when another event or a group uses them.
void prepare(Event& event, RenderContext& context, float beat) {
    if (event.type == EventType::Effect) {
        event.updateFontTextures(beat, nullptr);
        if (event.effect) event.effect->prerenderInputs(context);
    } else if (event.type == EventType::Group && event.group && !event.group->events.empty()) {
        // Only the texts of direct effect members; members outside their span get theirs cleared.
        const float local = (beat - event.startBeat) + event.group->baseBeat();
        for (Event* member : event.group->events) {
            if (member && member->type == EventType::Effect) member->updateFontTextures(local, &event);
        }
    }
}

}  // namespace

Effect* renderEventsAtBeat(std::span<const std::unique_ptr<Event>> events, RenderContext& context, float beat,
                           bool paused) {
    context.beginFrame();
    for (const auto& event : events) {
        if (event && isActive(*event, beat)) prepare(*event, context, beat);
    }
    Effect* result = nullptr;
    for (const auto& event : events) {
        if (!event || !event->visible || !isActive(*event, beat)) continue;
        if (Effect* drawn = event->render(context, beat, paused, nullptr)) result = drawn;
    }
    return result;
}

}  // namespace velloran
