/*
 * Lets OSC and MIDI input drive a project's uniforms, event variables and playback, and sends the
 * beat out over OSC. Receiving callbacks only copy messages into queues; update drains these once
 * per frame and does all the work on the project there. A message either steers the transport or
 * ends in setTarget, which stores the value in values_, where the project finds it through its
 * liveValues pointer. Learned bindings and recorded takes change the project at once and wait in
 * edits_ until takeEdits collects them.
 */
#include "session/LiveControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/MidiPorts.h"
#include "platform/OscSocket.h"
#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/LiveTargets.h"
#include "project/ProjectEdits.h"
#include "session/MidiMapping.h"
#include "session/OscRouting.h"
#include "session/SessionState.h"
#include "session/Status.h"
#include "session/Transport.h"

namespace velloran {

namespace {

// Distinct problems kept for the window; past this many only the counts go on.
constexpr std::size_t MaxListedProblems = 200;

std::string endpoint(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// The one number an address takes, or none when the arguments are anything else.
std::optional<double> singleNumber(const LiveInput& input) {
    // A cut-off message is refused even if its first argument is a number, because the sender
    // meant more than one.
    if (input.argumentCount != 1 || input.truncated || !platform::isNumericOscType(input.types[0])) return std::nullopt;
    // NaN and infinities count as no number, so they never reach a seek or a target.
    if (!std::isfinite(input.numbers[0])) return std::nullopt;
    return input.numbers[0];
}

// Writes the types the way OSC does, for problem texts: two integers give ",ii", and a list that
// was cut short ends in "...".
std::string typeTags(const LiveInput& input) {
    std::string tags = ",";
    tags.append(input.types.data(), input.argumentCount);
    if (input.truncated) tags += "...";
    return tags;
}

}  // namespace

// One MIDI source with its own queue. The device comes last because members are destroyed in
// reverse order: the port closes before the queue its callback pushes to is gone. The object lives
// behind a unique_ptr so that its address stays the same when midiInputs_ grows or shrinks.
struct LiveControl::MidiInput {
    std::string name;
    LiveQueue queue;
    std::unique_ptr<platform::MidiInputPort> device;  // none for inputs fed by receiveMidi alone
};

LiveControl* liveControl() { return sessionState().liveControl; }
void setLiveControl(LiveControl* control) { sessionState().liveControl = control; }

LiveControl::LiveControl() = default;

LiveControl::~LiveControl() {
    // The receiving threads stop before the queues they fill go away.
    oscReceiver_.reset();
    for (auto& input : midiInputs_) input->device.reset();
}

// ---- Set-up -----------------------------------------------------------------------------------

void LiveControl::configure(const LiveSettings& settings) {
    // Runs every frame, so each part is set up again only when its own settings differ from the
    // last ones applied; otherwise sockets and ports would be reopened all the time. It also means
    // that an OSC socket that failed to open is not tried again until its settings change.
    if (!configured_ || configured_->osc != settings.osc) configureOsc(settings.osc);
    if (!configured_ || configured_->oscOut != settings.oscOut) configureOscOut(settings.oscOut);
    if (!configured_ || configured_->midiPorts != settings.midiPorts) configureMidi(settings.midiPorts);
    if (configured_ && configured_->bindings != settings.bindings) {
        // The last values are by binding index, which a removal shifts; a change of Hold keeps them.
        const auto& was = configured_->bindings;
        const bool sameSources =
            was.size() == settings.bindings.size() &&
            std::equal(was.begin(), was.end(), settings.bindings.begin(),
                       [](const auto& a, const auto& b) { return a.source == b.source && a.target == b.target; });
        // Without this reset, removing binding 0 would show its last value beside the binding that
        // moved up into its place.
        if (!sameSources) lastValues_.assign(settings.bindings.size(), std::nullopt);
        // A binding that went, or whose Hold changed, no longer holds (or now holds) its value.
        values_.refreshHolds([&](bool uniform, const std::string& owner, const std::string& name) {
            const LiveTarget target{uniform ? LiveTargetKind::EffectUniform : LiveTargetKind::EventVariable, owner,
                                    name};
            // Looks in the new settings and not in configured_, which still has the old bindings
            // at this point.
            return std::any_of(settings.bindings.begin(), settings.bindings.end(),
                               [&](const LiveBinding& binding) { return binding.hold && binding.target == target; });
        });
    }
    if (!configured_ || !(*configured_ == settings)) configured_ = settings;
}

void LiveControl::configureOsc(const std::optional<OscInSettings>& settings) {
    // Closes the old receiver first, so that the new one can take the same port again when only
    // the host changed.
    oscReceiver_.reset();
    oscSettings_ = settings;
    if (!settings) {
        oscState_ = "OSC is off";
        return;
    }
    const std::string at = endpoint(settings->host(), settings->port);
    std::string error;
    oscReceiver_ = platform::OscReceiver::open(
        settings->host(), settings->port, [this](const platform::OscMessageView& message) { receiveOsc(message); },
        [this](std::string_view what) { receiveOscProblem(what); }, error);
    if (!oscReceiver_) {
        oscState_ = "OSC cannot listen on " + at + ": " + error;
        announceStatus(oscState_, MessageSeverity::Error);
        return;
    }
    // The port is asked of the receiver, so the text names the one really in use and not merely
    // the one requested.
    const std::string bound = endpoint(settings->host(), oscReceiver_->port());
    if (settings->host() != DefaultOscAddress) {
        oscState_ = "OSC listens on " + bound + ": other machines can drive the demo";
        announceStatus(oscState_, MessageSeverity::Warning);
    } else {
        oscState_ = "Listening for OSC on " + bound;
        setStatus(oscState_);
    }
}

void LiveControl::configureOscOut(const std::optional<OscOutSettings>& settings) {
    oscSender_.reset();
    oscOutSettings_ = settings;
    // Forgets which state was sent last, so the new destination is told play or pause on the next
    // frame even if playback has not changed.
    sentPlaying_.reset();
    if (!settings) {
        oscOutState_ = "OSC out is off";
        return;
    }
    std::string error;
    oscSender_ = platform::OscSender::open(settings->host, settings->port, error);
    const std::string at = endpoint(settings->host, settings->port);
    if (!oscSender_) {
        oscOutState_ = "OSC out cannot send to " + at + ": " + error;
        announceStatus(oscOutState_, MessageSeverity::Error);
        return;
    }
    oscOutState_ = "Sending the beat to " + at;
}

void LiveControl::configureMidi(const std::vector<std::string>& ports) {
    midiPortsWanted_ = ports;
    // Closes ports the settings no longer name. Inputs without a device come from addMidiInput and
    // stay, whatever the settings say.
    std::erase_if(midiInputs_, [&](const std::unique_ptr<MidiInput>& input) {
        return input->device && std::find(ports.begin(), ports.end(), input->name) == ports.end();
    });
    std::vector<std::string> failures;
    for (const std::string& name : ports) {
        const bool open = std::any_of(midiInputs_.begin(), midiInputs_.end(),
                                      [&](const auto& input) { return input->device && input->name == name; });
        if (open) continue;
        std::string error;
        if (!openMidiPort(name, name, error))
            failures.push_back("MIDI port \"" + name + "\" cannot be opened: " + error);
    }
    // The state line has room for the first failure only; each one is still announced below.
    midiState_ = failures.empty() ? std::string() : failures.front();
    for (const std::string& failure : failures) announceStatus(failure, MessageSeverity::Error);
}

// Opens the port called `present` but files it under `name`. The two differ when a device came
// back with other port numbers, and bindings must go on matching. On failure the half-made input
// is dropped and midiInputs_ stays as it was.
bool LiveControl::openMidiPort(const std::string& name, const std::string& present, std::string& error) {
    auto input = std::make_unique<MidiInput>();
    input->name = name;  // bindings name the port as the project does
    // The callback keeps this plain pointer; it stays valid after the move into midiInputs_, since
    // moving a unique_ptr does not move the object.
    MidiInput* target = input.get();
    input->device = platform::MidiInputPort::open(
        present,
        [target](std::span<const uint8_t> bytes) {
            LiveInput record;
            record.kind = LiveInput::Kind::Midi;
            // Only the first three bytes are kept, so a longer message such as a system exclusive
            // one is cut and can never overrun the record.
            record.midiSize = static_cast<uint8_t>(std::min<std::size_t>(bytes.size(), 3));
            std::copy_n(bytes.begin(), record.midiSize, record.midi.begin());
            target->queue.push(record);
        },
        error);
    if (!input->device) return false;
    midiInputs_.push_back(std::move(input));
    return true;
}

namespace {

// A port's name without the " client:port" numbers ALSA puts at its end, which may change when
// the device is plugged in again.
std::string_view withoutPortNumbers(std::string_view name) {
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos) return name;
    const std::string_view tail = name.substr(space + 1);
    const std::size_t colon = tail.find(':');
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Both sides of the colon must be digits: "Synth 24:0" becomes "Synth", while "Synth A:0" and
    // "Synth 24" stay whole.
    if (colon == std::string_view::npos || !digits(tail.substr(0, colon)) || !digits(tail.substr(colon + 1)))
        return name;
    return name.substr(0, space);
}

// The present port that is the wanted one: the same name, or the same but for its numbers.
const std::string* presentPort(const std::vector<std::string>& present, const std::string& wanted) {
    // Exact names are tried over the whole list first, so that two devices of the same model,
    // alike but for their numbers, are not mixed up while both keep their names. The result points
    // into `present` and lives only as long as that list.
    for (const std::string& port : present)
        if (port == wanted) return &port;
    for (const std::string& port : present)
        if (withoutPortNumbers(port) == withoutPortNumbers(wanted)) return &port;
    return nullptr;
}

}  // namespace

// Brings the open inputs in line with the ports now present, in two passes: inputs whose port has
// gone are removed, then wanted ports without an open input are opened. The order matters, since a
// removed input no longer counts as open and its port can be found again.
void LiveControl::reconnectMidi(const std::vector<std::string>& present) {
    std::erase_if(midiInputs_, [&](const std::unique_ptr<MidiInput>& input) {
        if (!input->device || presentPort(present, input->name)) return false;
        announceStatus("MIDI port \"" + input->name + "\" is disconnected; it is opened again when it returns",
                       MessageSeverity::Warning);
        return true;
    });
    for (const std::string& name : midiPortsWanted_) {
        const bool open = std::any_of(midiInputs_.begin(), midiInputs_.end(),
                                      [&](const auto& input) { return input->device && input->name == name; });
        const std::string* port = open ? nullptr : presentPort(present, name);
        if (!port) continue;
        std::string error;
        // A failure is not announced here: the port stays in the missing list, shows in midiState_
        // and is tried again at the next check.
        if (openMidiPort(name, *port, error))
            announceStatus("MIDI port \"" + name + "\" is connected again", MessageSeverity::Info);
    }
    const std::vector<std::string> missing = disconnectedMidiPorts();
    midiState_ = missing.empty() ? std::string() : "MIDI port \"" + missing.front() + "\" is disconnected";
}

std::vector<std::string> LiveControl::disconnectedMidiPorts() const {
    std::vector<std::string> missing;
    // Goes through the wanted names in the project's order, so the first missing one is what
    // reconnectMidi shows in midiState_.
    for (const std::string& name : midiPortsWanted_) {
        const bool open = std::any_of(midiInputs_.begin(), midiInputs_.end(),
                                      [&](const auto& input) { return input->device && input->name == name; });
        if (!open) missing.push_back(name);
    }
    return missing;
}

// Called every frame and never waits: one call starts a listing in the background, a later one
// finds it finished and uses it. While a listing is under way no second one starts.
void LiveControl::recheckMidiPorts() {
    if (midiListing_.valid()) {
        if (midiListing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        // Taking the result also empties the future, so the next call falls through to the timer
        // below.
        const platform::MidiPortListing listing = midiListing_.get();
        // A listing that could not ask any MIDI system says nothing about the ports.
        if (listing.problem.empty()) reconnectMidi(listing.ports);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (midiPortsWanted_.empty() || now < nextMidiCheck_) return;
    nextMidiCheck_ = now + MidiRecheckInterval;
    // Asking the MIDI systems takes a moment: never on the frame's own time.
    midiListing_ = std::async(std::launch::async, platform::listMidiInputs);
}

// ---- Input ------------------------------------------------------------------------------------

void LiveControl::receiveOsc(const platform::OscMessageView& message) {
    // Copies the message into a record of fixed size, since the view is only good for reading
    // during the callback. Arguments past MaxArguments are left out and marked by `truncated`,
    // which later makes singleNumber refuse the message.
    LiveInput input;
    input.kind = LiveInput::Kind::Osc;
    input.setText(message.path);
    const std::size_t count = std::min(message.types.size(), LiveInput::MaxArguments);
    if (count < message.types.size()) input.truncated = true;
    input.argumentCount = static_cast<uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        input.types[i] = message.types[i];
        // Types and numbers may differ in length; a type without a number gets 0.
        input.numbers[i] = i < message.numbers.size() ? message.numbers[i] : 0.0;
    }
    oscQueue_.push(input);
}

void LiveControl::receiveOscProblem(std::string_view what) {
    LiveInput input;
    // Problems travel through the same queue as messages, so noteProblem and its lists are touched
    // only when update drains it.
    input.kind = LiveInput::Kind::OscProblem;
    input.setText(what);
    oscQueue_.push(input);
}

void LiveControl::receiveMidi(int port, std::span<const uint8_t> bytes) {
    // The port is an index as returned by addMidiInput; one outside the list is ignored.
    if (port < 0 || static_cast<std::size_t>(port) >= midiInputs_.size()) return;
    LiveInput input;
    input.kind = LiveInput::Kind::Midi;
    input.midiSize = static_cast<uint8_t>(std::min<std::size_t>(bytes.size(), 3));
    std::copy_n(bytes.begin(), input.midiSize, input.midi.begin());
    midiInputs_[static_cast<std::size_t>(port)]->queue.push(input);
}

// Adds an input with no device, to be fed through receiveMidi. It is never closed or reported as
// disconnected, because those checks look only at inputs with a device.
int LiveControl::addMidiInput(const std::string& name) {
    auto input = std::make_unique<MidiInput>();
    input->name = name;
    midiInputs_.push_back(std::move(input));
    return static_cast<int>(midiInputs_.size()) - 1;
}

// ---- Frame ------------------------------------------------------------------------------------

void LiveControl::forgetProject() {
    // Everything here names targets or beats of the project before, including a learn still
    // waiting for its source. The sockets and ports stay open; configure replaces them only if the
    // new project's settings differ.
    values_.clear();
    take_.clear();
    learning_.reset();
    recording_ = false;
    edits_.clear();
    lastValues_.clear();
}

// The frame step, whose order matters: settings are applied before messages are read, so bindings
// and lastValues_ agree, and recording and OSC out come last, so they see what this frame's
// messages did.
void LiveControl::update(Demo& demo, Transport& transport) {
    if (&demo != project_) {
        forgetProject();
        project_ = &demo;
    }
    configure(demo.live);
    recheckMidiPorts();
    // Gives each binding its slot, as the handlers write lastValues_ by binding index without a
    // check.
    lastValues_.resize(demo.live.bindings.size());
    frameVariables_.clear();
    oscQueue_.drain([&](const LiveInput& input) {
        ++stats_.received;
        if (input.kind == LiveInput::Kind::OscProblem) noteProblem(std::string(input.textView()), false);
        else handleOsc(input, demo, transport);
    });
    for (auto& midi : midiInputs_) {
        midi->queue.drain([&](const LiveInput& input) {
            ++stats_.received;
            handleMidi(input, midi->name, demo, transport);
        });
    }
    // Read after the queues are drained, so a play or pause that arrived in this frame already
    // counts.
    const bool playing = !transport.tempo()->paused;
    followRecording(demo, playing);
    sendOscOut(shell().currentBeat, playing);
    demo.liveValues = &values_;
}

// Known addresses act directly and return; a uniform or variable address sets its value as sent,
// without scaling. Unknown ones go on to learning and then to the bindings, where 0..1 is scaled.
void LiveControl::handleOsc(const LiveInput& input, Demo& demo, Transport& transport) {
    const std::string_view path = input.textView();
    const OscRoute route = routeOscAddress(path);
    const std::optional<double> number = singleNumber(input);
    const bool paused = transport.tempo()->paused;
    auto malformed = [&](const char* expected) {
        noteProblem(std::string(path) + " " + typeTags(input) + ": " + expected, false);
    };
    switch (route.kind) {
        case OscRoute::Kind::Play:
        case OscRoute::Kind::Pause:
        case OscRoute::Kind::Cue:
            // Buttons of OSC controllers send 1 when pressed and 0 when let go: only the press acts.
            if (input.argumentCount != 0 && !number) return malformed("expects no argument or one number");
            if (number && *number == 0.0) return;
            // The transport only offers a toggle, so it is used just when the state differs; a
            // second play while playing changes nothing.
            if (route.kind == OscRoute::Kind::Play && paused) transport.togglePlay();
            if (route.kind == OscRoute::Kind::Pause && !paused) transport.togglePlay();
            if (route.kind == OscRoute::Kind::Cue) transport.jumpToCue();
            return;
        case OscRoute::Kind::Seek:
            if (!number) return malformed("expects one number (a beat)");
            // Negative beats become 0: a seek to -4 goes to the start.
            transport.seekToBeat(std::max(0.0f, static_cast<float>(*number)));
            return;
        case OscRoute::Kind::Uniform:
        case OscRoute::Kind::Variable: {
            if (!number) return malformed("expects one number");
            const LiveTarget target{
                route.kind == OscRoute::Kind::Uniform ? LiveTargetKind::EffectUniform : LiveTargetKind::EventVariable,
                route.owner, route.name};
            // Used here only to learn whether the target exists; the range itself does not limit
            // the value.
            if (!liveTargetRange(demo, target)) {
                noteProblem(std::string(path) + ": no " + describeTarget(target), true);
                return;
            }
            setTarget(demo, target, static_cast<float>(*number));
            return;
        }
        case OscRoute::Kind::Unknown: break;
    }
    // Any other address drives what it is bound to, from 0..1 onto the target's range.
    if (learning_ && number) learn(demo, LiveSource{LiveSourceKind::Osc, std::string(path), {}, 0, 0});
    bool bound = false;
    for (std::size_t i = 0; i < demo.live.bindings.size(); ++i) {
        const LiveBinding& binding = demo.live.bindings[i];
        if (binding.source.kind != LiveSourceKind::Osc || binding.source.address != path) continue;
        // Set before the target is looked up: an address bound to a target the project lacks does
        // nothing, but it is not reported as unknown. One address may drive several bindings.
        bound = true;
        if (!number) {
            malformed("expects one number");
            return;
        }
        if (const auto range = liveTargetRange(demo, binding.target)) {
            const float value = scaleToRange(*number, range->minValue, range->maxValue);
            setTarget(demo, binding.target, value);
            lastValues_[i] = value;
        }
    }
    if (!bound) noteProblem("unknown address " + std::string(path), true);
}

// Transport messages are dealt with first and act only if the project allows them; the rest may
// teach a binding and then drive the ones that match.
void LiveControl::handleMidi(const LiveInput& input, const std::string& port, Demo& demo, Transport& transport) {
    const MidiMessage message = decodeMidi(std::span<const uint8_t>(input.midi.data(), input.midiSize));
    const bool paused = transport.tempo()->paused;
    switch (message.kind) {
        case MidiMessage::Kind::Start:
            if (!demo.live.midiTransport) return;
            // Start plays from beat 0 even if the demo is already running, whereas Continue below
            // goes on from where it stands.
            transport.seekToBeat(0.0f);
            if (paused) transport.togglePlay();
            return;
        case MidiMessage::Kind::Continue:
            if (demo.live.midiTransport && paused) transport.togglePlay();
            return;
        case MidiMessage::Kind::Stop:
            if (demo.live.midiTransport && !paused) transport.togglePlay();
            return;
        case MidiMessage::Kind::Other: return;
        default: break;
    }
    if (learning_) {
        // A message that cannot serve as a source leaves learning on, waiting for the next one.
        if (auto source = learnMidiSource(message, port)) learn(demo, std::move(*source));
    }
    for (std::size_t i = 0; i < demo.live.bindings.size(); ++i) {
        const LiveBinding& binding = demo.live.bindings[i];
        if (!midiSourceMatches(binding.source, message, port)) continue;
        const auto range = liveTargetRange(demo, binding.target);
        if (!range) continue;
        // Not every matching message yields a value; without one, the target and its last value
        // stay as they are.
        if (const auto value = midiValue(message, range->minValue, range->maxValue)) {
            setTarget(demo, binding.target, *value);
            lastValues_[i] = *value;
        }
    }
}

void LiveControl::setTarget(Demo& demo, const LiveTarget& target, float value) {
    // The value is stored with the beat it came at and its hold flag. Hold belongs to the target:
    // one binding with Hold is enough, even if this value came by another route.
    const LiveValue live{value, shell().currentBeat, holdFor(demo, target)};
    if (target.kind == LiveTargetKind::EffectUniform) {
        values_.setUniform(target.owner, target.name, live);
    } else {
        values_.setVariable(target.owner, target.name, live);
        // Only event variables are noted for recording, so uniforms never become part of a take.
        frameVariables_.emplace_back(target.owner, target.name, value);
    }
}

bool LiveControl::holdFor(const Demo& demo, const LiveTarget& target) const {
    return std::any_of(demo.live.bindings.begin(), demo.live.bindings.end(),
                       [&](const LiveBinding& binding) { return binding.hold && binding.target == target; });
}

// ---- Learn ------------------------------------------------------------------------------------

void LiveControl::startLearn(const LiveTarget& target) { learning_ = target; }

void LiveControl::learn(Demo& demo, LiveSource source) {
    // Copied first, because the reset on the next line ends the learn and destroys the original.
    const LiveTarget target = *learning_;
    learning_.reset();
    LiveBinding binding{std::move(source), target, false};
    const std::string label = "Bind " + describeSource(binding.source) + " to " + describeTarget(target);
    // A binding the project already has is not added twice and makes no edit; the status line
    // still confirms it.
    if (std::find(demo.live.bindings.begin(), demo.live.bindings.end(), binding) == demo.live.bindings.end()) {
        // The settings are copied before the change so that the edit holds both states.
        const LiveSettings before = demo.live;
        demo.live.bindings.push_back(std::move(binding));
        markChanged(demo);
        edits_.push_back({label, std::make_unique<ValueChange<LiveSettings>>(demo.live, before, demo.live)});
        // Marks the new settings as already applied. Otherwise the next configure would see
        // changed bindings and wipe the last values.
        configured_ = demo.live;
        lastValues_.resize(demo.live.bindings.size());
    }
    setStatus(label);
}

// ---- Recording --------------------------------------------------------------------------------

void LiveControl::followRecording(Demo& demo, bool playing) {
    // Collects this frame's variable values while recording and playing. As soon as either ends, a
    // take that is not empty is committed, so pausing finishes a take as well as switching
    // recording off.
    if (recording_ && playing) {
        const float beat = shell().currentBeat;
        for (const auto& [event, variable, value] : frameVariables_) take_.add(event, variable, beat, value);
        return;
    }
    if (take_.empty()) return;
    if (auto step = take_.commit(demo)) {
        edits_.push_back({"Record live take", std::move(step)});
        setStatus("Live take recorded");
    }
}

// Hands the waiting edits over and leaves the list empty, so each edit is delivered once.
std::vector<LiveEdit> LiveControl::takeEdits() { return std::exchange(edits_, {}); }

// ---- OSC out ----------------------------------------------------------------------------------

void LiveControl::sendOscOut(float beat, bool playing) {
    if (!oscSender_) return;
    oscSender_->send(OscBeatAddress, beat);
    // The beat goes out every frame, but play or pause only on a change. An empty sentPlaying_
    // differs from both values, so the first frame always sends one.
    if (sentPlaying_ != playing) {
        oscSender_->send(playing ? OscPlayAddress : OscPauseAddress);
        sentPlaying_ = playing;
    }
}

// ---- State ------------------------------------------------------------------------------------

void LiveControl::noteProblem(std::string text, bool unknown) {
    if (unknown) ++stats_.unknown;
    else ++stats_.malformed;
    // Counting comes first, so repeats still show in the statistics: the same bad message sent 50
    // times adds 50 to the count but one line to the list. The size test stands before the insert,
    // which keeps the set from growing once the list is full.
    if (problems_.size() >= MaxListedProblems || !problemSet_.insert(text).second) return;
    postMessage(MessageSeverity::Warning, MessageSource::Command, "Live control: " + text);
    problems_.push_back(std::move(text));
}

int LiveControl::oscPort() const { return oscReceiver_ ? oscReceiver_->port() : 0; }

LiveStatistics LiveControl::statistics() const {
    LiveStatistics stats = stats_;
    // Drops are counted by the queues themselves, so the total is summed on request into a copy.
    stats.dropped = oscQueue_.dropped();
    for (const auto& input : midiInputs_) stats.dropped += input->queue.dropped();
    return stats;
}

std::vector<std::string> LiveControl::openMidiPorts() const {
    std::vector<std::string> names;
    for (const auto& input : midiInputs_)
        if (input->device) names.push_back(input->name);
    return names;
}

}  // namespace velloran
