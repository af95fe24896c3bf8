#pragma once
// The per-frame pass over a project's events: prepare every active event (font-texture texts,
// input effects), then draw every visible active event in list order.

#include <memory>
#include <span>

namespace velloran {

class Event;
class Effect;
struct RenderContext;

// Renders the events at `beat` into the current target. The caller has uploaded the sound
// texture and filled `context` (beat, sound inputs, camera). Returns the effect drawn last.
Effect* renderEventsAtBeat(std::span<const std::unique_ptr<Event>> events, RenderContext& context, float beat,
                           bool paused);

}  // namespace velloran
