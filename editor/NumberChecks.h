#pragma once
// What the editor's number fields let into the project, as plain checks with no UI in them. A
// value that could not be saved and loaded back (infinity, not a number: typed as 1e39, or
// reached by a step button) never reaches the project, and a few values that make no sense
// where they are typed are corrected; each refusal or correction comes with the status text
// that tells the person what happened.

#include <optional>
#include <string>
#include <string_view>

namespace velloran {

class Event;

// What a field keeps instead of the typed value, and why.
struct NumberCorrection {
    float value = 0.0f;
    std::string message;
};

// A value that is not finite is refused: the field keeps `before`. `field` names the field in
// the message ("End beat", "start of event \"cube\"").
std::optional<NumberCorrection> refuseNonFinite(float typed, float before, std::string_view field);
// The same, and a value of 0 or below is refused too (the project's end beat and tempo).
std::optional<NumberCorrection> refuseNotPositive(float typed, float before, std::string_view field);
// The project's tempo fields: a value a saved project could not be loaded back with (outside
// the limits of project/Tempo.h) is refused too, with the limit in the message.
std::optional<NumberCorrection> refuseBadEndBeat(float typed, float before, std::string_view field);
std::optional<NumberCorrection> refuseBadBpm(float typed, float before, std::string_view field);
std::optional<NumberCorrection> refuseBadBeatOffset(float typed, float before, std::string_view field);

// Which of an event's beat fields a person finished editing.
enum class EventSpanField { Start, End, Length };

// An event's beats after a finished edit of its "##Start", "##End" or "Length" field, given the
// beats from before the edit: a start before beat 0 becomes 0 (the timeline shows nothing
// before it); a start moved past the end takes the end along, keeping the event's length; an
// end (or a length) that would put the end before the start is set to the start. An audio
// sample event always lasts one beat. Returns the status text saying what was corrected, empty
// when the beats are kept as typed.
std::string correctEventSpan(Event& event, EventSpanField edited, float startBefore, float endBefore);

}  // namespace velloran
