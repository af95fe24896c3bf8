/*
 * Decodes raw MIDI bytes into a MidiMessage, then answers what a binding needs to know about it:
 * whether it matches, what value it gives, and which source learning would store. decodeMidi comes
 * first, and the other MIDI functions look only at its result; scaleToRange does the similar
 * scaling for values that arrive as 0..1. None of these functions keeps state.
 */
#include "session/MidiMapping.h"

#include <algorithm>

namespace velloran {

MidiMessage decodeMidi(std::span<const uint8_t> bytes) {
    MidiMessage message;
    if (bytes.empty()) return message;
    const uint8_t status = bytes[0];
    switch (status) {
        case 0xFA: message.kind = MidiMessage::Kind::Start; return message;
        case 0xFB: message.kind = MidiMessage::Kind::Continue; return message;
        case 0xFC: message.kind = MidiMessage::Kind::Stop; return message;
        default: break;
    }
    // The one-byte transport messages are handled above. Other status bytes from 0xF0 up carry no
    // channel, and a first byte below 0x80 is data without a status, so both stay Other, as do
    // two-byte messages such as program change.
    if (status < 0x80 || status >= 0xF0 || bytes.size() < 3) return message;
    if ((bytes[1] | bytes[2]) & 0x80) return message;  // data bytes never have the top bit
    message.channel = (status & 0x0F) + 1;
    message.number = bytes[1];
    message.value = bytes[2];
    // The high half of the status is the type and the low half the channel counted from 0. The
    // bytes 0x93, 60, 0 give a note off for note 60 on channel 4.
    switch (status & 0xF0) {
        case 0xB0: message.kind = MidiMessage::Kind::Control; break;
        case 0x90: message.kind = message.value == 0 ? MidiMessage::Kind::NoteOff : MidiMessage::Kind::NoteOn; break;
        case 0x80: message.kind = MidiMessage::Kind::NoteOff; break;
        default: break;
    }
    return message;
}

// Channel 0 and an empty port in the source each match everything. A note source accepts note offs
// as well, so that releasing the key reaches the binding and midiValue can return it to 0.
bool midiSourceMatches(const LiveSource& source, const MidiMessage& message, std::string_view port) {
    const bool note = message.kind == MidiMessage::Kind::NoteOn || message.kind == MidiMessage::Kind::NoteOff;
    if (source.kind == LiveSourceKind::MidiControl) {
        if (message.kind != MidiMessage::Kind::Control) return false;
    } else if (source.kind == LiveSourceKind::MidiNote) {
        if (!note) return false;
    } else {
        return false;
    }
    return source.number == message.number && (source.channel == 0 || source.channel == message.channel) &&
           (source.port.empty() || source.port == port);
}

std::optional<float> midiValue(const MidiMessage& message, float minValue, float maxValue) {
    switch (message.kind) {
        case MidiMessage::Kind::Control:
            // Dividing by 127 lets the top controller value reach maxValue. In the range 0 to 10,
            // value 127 gives 10 and 64 gives about 5.04.
            return minValue + (maxValue - minValue) * (static_cast<float>(message.value) / 127.0f);
        case MidiMessage::Kind::NoteOn: return 1.0f;
        case MidiMessage::Kind::NoteOff: return 0.0f;
        default: return std::nullopt;
    }
}

std::optional<LiveSource> learnMidiSource(const MidiMessage& message, std::string_view port) {
    LiveSource source;
    if (message.kind == MidiMessage::Kind::Control) source.kind = LiveSourceKind::MidiControl;
    else if (message.kind == MidiMessage::Kind::NoteOn) source.kind = LiveSourceKind::MidiNote;
    else return std::nullopt;  // a note off ends a press that learn has already taken
    source.port = std::string(port);
    source.channel = message.channel;
    source.number = message.number;
    return source;
}

// A maxValue below minValue simply reverses the direction: 0.25 between 10 and 0 gives 7.5.
float scaleToRange(double unit, float minValue, float maxValue) {
    const float t = static_cast<float>(std::clamp(unit, 0.0, 1.0));
    return minValue + (maxValue - minValue) * t;
}

}  // namespace velloran
