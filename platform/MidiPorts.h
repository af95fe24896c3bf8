#pragma once
// MIDI input ports, kept behind one small class so that nothing above this floor sees RtMidi.
// Ports are found through every MIDI system the library was built with (ALSA, JACK) that
// answers on this machine; a system that is not there is skipped, and when none answers the
// listing says why.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velloran::platform {

struct MidiPortListing {
    std::vector<std::string> ports;  // input port names, as opening takes them
    std::string problem;             // why no MIDI system could be asked; empty when one could
};

// The input ports there are now. Asks the MIDI systems, which takes a moment: not every frame.
MidiPortListing listMidiInputs();

class MidiInputPort {
public:
    // Receives one whole message (a control change, a note, a real-time byte); runs on a thread
    // of the MIDI system and must not block.
    using Handler = std::function<void(std::span<const uint8_t> bytes)>;

    // Opens the input port called `name`. Null with `error` set when it is not there or the
    // system refuses.
    static std::unique_ptr<MidiInputPort> open(const std::string& name, Handler handler, std::string& error);
    ~MidiInputPort();
    MidiInputPort(const MidiInputPort&) = delete;
    MidiInputPort& operator=(const MidiInputPort&) = delete;

    const std::string& name() const { return name_; }

    class Impl;

private:
    MidiInputPort(std::unique_ptr<Impl> impl, std::string name);
    std::unique_ptr<Impl> impl_;
    std::string name_;
};

}  // namespace velloran::platform
