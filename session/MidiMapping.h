#pragma once
// MIDI bytes to live values, without any device: what a message is, which binding it drives,
// the value it gives in the target's range, and the source that "Learn" binds it as.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "project/LiveSettings.h"

namespace velloran {

struct MidiMessage {
    enum class Kind : uint8_t { Other, Control, NoteOn, NoteOff, Start, Continue, Stop };
    Kind kind = Kind::Other;
    int32_t channel = 0;  // 1..16 for channel messages
    int32_t number = 0;   // controller or note number
    int32_t value = 0;    // controller value or velocity, 0..127
};

// Reads one message. A note on with velocity 0 is a note off, as running devices send it.
// Anything short, unknown or not wanted here is Other.
MidiMessage decodeMidi(std::span<const uint8_t> bytes);

// Whether `source` (a MIDI source) listens to `message` from the port called `port`.
bool midiSourceMatches(const LiveSource& source, const MidiMessage& message, std::string_view port);

// The value `message` gives a target ranging from `minValue` to `maxValue`: a control change
// maps 0..127 onto the range, a note on gives 1 and a note off 0. None for other messages.
std::optional<float> midiValue(const MidiMessage& message, float minValue, float maxValue);

// What "Learn" binds when `message` arrives from `port`: its controller or note on its
// channel and port. None for messages that cannot drive a value.
std::optional<LiveSource> learnMidiSource(const MidiMessage& message, std::string_view port);

// A value from 0..1 (an OSC fader) placed in the range; outside 0..1 it is clamped.
float scaleToRange(double unit, float minValue, float maxValue);

}  // namespace velloran
