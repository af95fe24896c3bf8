/*
 * Checks numbers typed into the editor. The refuse functions leave the value alone and return
 * nothing when it is acceptable, otherwise the value to go back to and a message; they call each
 * other from the general test to the special one, so the first failure gives the message.
 * correctEventSpan instead repairs an event in place and returns what it changed, or an empty
 * string.
 */
#include "editor/NumberChecks.h"

#include <cmath>
#include <cstdio>

#include "project/Tempo.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

std::string beatText(float beat) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(beat));
    return text;
}

std::string eventTitle(const Event& event) { return "event \"" + event.name + "\""; }

}  // namespace

std::optional<NumberCorrection> refuseNonFinite(float typed, float before, std::string_view field) {
    if (std::isfinite(typed)) return std::nullopt;
    return NumberCorrection{before, std::string(field) + " must be a finite number: kept " + beatText(before)};
}

std::optional<NumberCorrection> refuseNotPositive(float typed, float before, std::string_view field) {
    // Tested first so that infinity, which is above 0, is still refused.
    if (auto refused = refuseNonFinite(typed, before, field)) return refused;
    if (typed > 0.0f) return std::nullopt;
    return NumberCorrection{before, std::string(field) + " must be above 0: kept " + beatText(before)};
}

namespace {

std::optional<NumberCorrection> refuseOutside(float typed, float before, std::string_view field, float low,
                                              float high) {
    // Both limits are themselves allowed.
    if (typed >= low && typed <= high) return std::nullopt;
    char limits[64];
    std::snprintf(limits, sizeof limits, "%g to %g", static_cast<double>(low), static_cast<double>(high));
    return NumberCorrection{before, std::string(field) + " must lie within " + limits + ": kept " + beatText(before)};
}

}  // namespace

std::optional<NumberCorrection> refuseBadEndBeat(float typed, float before, std::string_view field) {
    if (auto refused = refuseNotPositive(typed, before, field)) return refused;
    // The lower limit of 0 only completes the message here, since values up to 0 were refused
    // above.
    return refuseOutside(typed, before, field, 0.0f, MaxEndBeat);
}

std::optional<NumberCorrection> refuseBadBpm(float typed, float before, std::string_view field) {
    if (auto refused = refuseNotPositive(typed, before, field)) return refused;
    return refuseOutside(typed, before, field, MinBpm, MaxBpm);
}

std::optional<NumberCorrection> refuseBadBeatOffset(float typed, float before, std::string_view field) {
    if (auto refused = refuseNonFinite(typed, before, field)) return refused;
    return refuseOutside(typed, before, field, -MaxBeatOffset, MaxBeatOffset);
}

std::string correctEventSpan(Event& event, EventSpanField edited, float startBefore, float endBefore) {
    std::string message;
    auto say = [&](const std::string& text) { message += message.empty() ? text : "; " + text; };
    if (!std::isfinite(event.startBeat)) {
        // The earlier value may itself not be finite, hence the 0. The start is settled before the
        // end, whose own fallback is the start.
        event.startBeat = std::isfinite(startBefore) ? startBefore : 0.0f;
        say("Start of " + eventTitle(event) + " must be a finite number: kept " + beatText(event.startBeat));
    }
    if (!std::isfinite(event.endBeat)) {
        event.endBeat = std::isfinite(endBefore) ? endBefore : event.startBeat;
        say("End of " + eventTitle(event) + " must be a finite number: kept " + beatText(event.endBeat));
    }
    if (event.startBeat < 0.0f) {
        event.startBeat = 0.0f;
        say("Start of " + eventTitle(event) + " set to 0: the timeline begins there");
    }
    // An audio sample always ends one beat after its start, whatever end was typed and without a
    // message: start 4 gives end 5.
    if (event.type == EventType::AudioSample) {
        event.endBeat = event.startBeat + 1.0f;
        return message;
    }
    if (event.endBeat >= event.startBeat) return message;
    if (edited == EventSpanField::Start) {
        // Moving the start past the end keeps the old length: a span of 4 to 8 with its start set
        // to 10 ends at 14. A reversed earlier span, or one without a finite length, counts as 0.
        const float length =
            endBefore >= startBefore && std::isfinite(endBefore - startBefore) ? endBefore - startBefore : 0.0f;
        event.endBeat = event.startBeat + length;
        say("End of " + eventTitle(event) + " moved to " + beatText(event.endBeat) + " to stay after its start");
    } else {
        // An end typed before the start gives an event of no length: start 4 and end 2 become 4
        // and 4.
        event.endBeat = event.startBeat;
        say("End of " + eventTitle(event) + " set to its start " + beatText(event.startBeat) +
            ": an event cannot end before it starts");
    }
    return message;
}

}  // namespace velloran
