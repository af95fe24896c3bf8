#pragma once
// Live control of the running demo: OSC and MIDI in, OSC out, bindings, learn and recording.
//
// Index
//   Set-up        configure: the OSC socket, the sender and the MIDI ports follow the project
//   Input         receiveOsc, receiveOscProblem, receiveMidi: called on the receiving threads
//   Frame         update: once per frame on the main thread, before anything draws
//   Learn         startLearn, cancelLearn
//   Recording     setRecording; takes become edits for the editor's history (takeEdits)
//   State         values, oscState, statistics, problems, lastValues
//
// The receiving threads only copy what arrived into bounded queues (session/LiveQueue.h). At
// its next frame the main thread takes everything queued, acts on the transport addresses,
// and keeps the last value for each target in `values()`, which the frame pass uses instead
// of the curves (render/LiveValues.h). Live values never change the project. The project
// changes only through the two things a person asks for in the Live Control window: a binding
// made by "Learn", and a take made by "Record"; each comes out of takeEdits as one edit.
//
// Nothing an OSC or MIDI message says can load, save, write a file or run anything: messages
// set values and play, pause, seek or cue, and that is all.

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/MidiPorts.h"
#include "project/EditHistory.h"
#include "project/LiveSettings.h"
#include "render/LiveValues.h"
#include "session/LiveQueue.h"
#include "session/LiveRecording.h"

namespace velloran {

class Demo;
class Transport;
namespace platform {
class OscReceiver;
class OscSender;
class MidiInputPort;
struct OscMessageView;
}  // namespace platform

// An edit that live control made to the project, for the editor's history.
struct LiveEdit {
    std::string label;
    std::unique_ptr<ProjectUndoStep> step;
};

struct LiveStatistics {
    uint64_t received = 0;   // messages taken from the queues (OSC and MIDI)
    uint64_t dropped = 0;    // messages refused by full queues
    uint64_t malformed = 0;  // datagrams that were not OSC, messages with arguments that do not fit
    uint64_t unknown = 0;    // addresses that name nothing
};

class LiveControl {
public:
    LiveControl();
    ~LiveControl();
    LiveControl(const LiveControl&) = delete;
    LiveControl& operator=(const LiveControl&) = delete;

    // Opens, reopens or closes the OSC socket, the OSC sender and the MIDI ports so that they
    // match `settings`; does nothing when they already do. What fails is said on the status
    // line and in Messages, once per change, and the program goes on without it.
    void configure(const LiveSettings& settings);

    // Receiving threads. Each copies the message into its queue and returns.
    void receiveOsc(const platform::OscMessageView& message);
    void receiveOscProblem(std::string_view what);
    void receiveMidi(int port, std::span<const uint8_t> bytes);
    // An input fed by receiveMidi with its index alone (opened ports are fed the same way).
    int addMidiInput(const std::string& name);

    // Once per frame, main thread, after the clock advanced: follows the project's settings,
    // takes what arrived, acts on it (values are stamped with the frame's beat,
    // shell().currentBeat), records, sends the beat over OSC out, and points
    // `demo.liveValues` at the values.
    void update(Demo& demo, Transport& transport);
    const LiveValues& values() const { return values_; }
    // Forgets every live value: the curves drive everything again.
    void releaseValues() { values_.clear(); }
    // A value another live source (the sync tracker) gives an event variable this frame: held,
    // it replaces the curve until released.
    void holdVariable(const std::string& event, const std::string& variable, float value, float beat) {
        values_.setVariable(event, variable, LiveValue{value, beat, true});
    }
    void releaseVariable(const std::string& event, const std::string& variable) {
        values_.eraseVariable(event, variable);
    }

    // Learn: the next message that can drive a value is bound to `target`.
    void startLearn(const LiveTarget& target);
    void cancelLearn() { learning_.reset(); }
    const std::optional<LiveTarget>& learning() const { return learning_; }

    // Record: while on and playing, values of event-variable targets are kept, one per frame;
    // the take becomes control points when Record goes off or playback stops.
    void setRecording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    bool takeRunning() const { return !take_.empty(); }

    // Edits made since the last call (learned bindings, takes), oldest first.
    std::vector<LiveEdit> takeEdits();

    // What the window shows.
    const std::string& oscState() const { return oscState_; }  // "Listening on ...", or why not
    bool oscOpen() const { return oscReceiver_ != nullptr; }
    int oscPort() const;  // bound port, 0 when closed
    const std::string& oscOutState() const { return oscOutState_; }
    LiveStatistics statistics() const;
    // Each distinct malformed packet or unknown address, once, in the order first seen.
    const std::vector<std::string>& problems() const { return problems_; }
    // The last value each binding gave (by binding index), if any this run.
    const std::vector<std::optional<float>>& lastValues() const { return lastValues_; }
    std::vector<std::string> openMidiPorts() const;
    const std::string& midiState() const { return midiState_; }

    // Follows the MIDI input ports there are now (`present`, as listed): a wanted port that went
    // away is closed and shown as disconnected, one that came back is opened again, found by its
    // name. update() does this by itself every MidiRecheckInterval, listing the ports on a
    // thread of its own; "Find ports" does it at once.
    void reconnectMidi(const std::vector<std::string>& present);
    // The project's ports that are not open now (unplugged, or refused by the system).
    std::vector<std::string> disconnectedMidiPorts() const;
    static constexpr std::chrono::seconds MidiRecheckInterval{3};

private:
    struct MidiInput;

    void forgetProject();
    void configureOsc(const std::optional<OscInSettings>& settings);
    void configureOscOut(const std::optional<OscOutSettings>& settings);
    void configureMidi(const std::vector<std::string>& ports);
    // Opens `present` (the system's name of the port) for the wanted port `name`; false with
    // `error` when the system refuses.
    bool openMidiPort(const std::string& name, const std::string& present, std::string& error);
    void recheckMidiPorts();
    void handleOsc(const LiveInput& input, Demo& demo, Transport& transport);
    void handleMidi(const LiveInput& input, const std::string& port, Demo& demo, Transport& transport);
    void setTarget(Demo& demo, const LiveTarget& target, float value);
    bool holdFor(const Demo& demo, const LiveTarget& target) const;
    void learn(Demo& demo, LiveSource source);
    void noteProblem(std::string text, bool unknown);
    void followRecording(Demo& demo, bool playing);
    void sendOscOut(float beat, bool playing);

    LiveValues values_;
    std::optional<LiveTarget> learning_;
    bool recording_ = false;
    LiveTake take_;
    std::vector<LiveEdit> edits_;

    // What this frame set (event-variable targets only), for the take.
    std::vector<std::tuple<std::string, std::string, float>> frameVariables_;

    const Demo* project_ = nullptr;  // the project the values and the take belong to
    std::optional<LiveSettings> configured_;

    LiveQueue oscQueue_;
    std::unique_ptr<platform::OscReceiver> oscReceiver_;
    std::optional<OscInSettings> oscSettings_;
    std::string oscState_ = "OSC is off";
    std::unique_ptr<platform::OscSender> oscSender_;
    std::optional<OscOutSettings> oscOutSettings_;
    std::string oscOutState_ = "OSC out is off";
    std::optional<bool> sentPlaying_;

    std::vector<std::unique_ptr<MidiInput>> midiInputs_;
    std::vector<std::string> midiPortsWanted_;
    std::string midiState_;
    std::future<platform::MidiPortListing> midiListing_;
    std::chrono::steady_clock::time_point nextMidiCheck_{};

    LiveStatistics stats_;
    std::vector<std::string> problems_;
    std::set<std::string> problemSet_;
    std::vector<std::optional<float>> lastValues_;
};

// The program's live control, set up at start-up; the editor's window reaches it through here.
LiveControl* liveControl();
void setLiveControl(LiveControl* control);

}  // namespace velloran
