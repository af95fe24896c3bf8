/*
 * Runs the demo side of a Rocket connection as a state machine that update() advances: wait,
 * connect, exchange greetings, then trade messages. step() brings received bytes into in_, parses
 * them there and queues what is to be sent in out_, which flush() hands to the socket. Keys from
 * the editor land in tracks_, where the index is the track's number on the wire, and driveValues()
 * turns them into held live values. Once a connect is under way, failures go through lose(), which
 * drops the stream and starts the retry delay, so stage_ has to be checked after calls that can
 * end there.
 */
#include "session/RocketClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/Messages.h"
#include "platform/ShellState.h"
#include "platform/TcpSocket.h"
#include "project/Demo.h"
#include "project/ProjectEdits.h"
#include "project/RocketTracks.h"
#include "session/LiveControl.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

// The distinct track names of the bindings, in binding order: their numbers on the wire.
std::vector<std::string> boundTracks(const std::vector<RocketBinding>& bindings) {
    // Bindings may share a track, which is then asked for once: bindings to cam, fov, cam give cam
    // number 0 and fov number 1.
    std::vector<std::string> names;
    for (const RocketBinding& binding : bindings)
        if (std::find(names.begin(), names.end(), binding.track) == names.end()) names.push_back(binding.track);
    return names;
}

}  // namespace

// Defined here, not in the header, because the unique_ptr to TcpStream needs the complete type to
// destroy it.
RocketClient::RocketClient() = default;
RocketClient::~RocketClient() = default;

const rocket::TrackKeys* RocketClient::track(const std::string& name) const {
    // names_ and tracks_ run in parallel, so the position of a name is the position of its keys.
    // The returned pointer holds only until tracks_ grows or is cleared.
    auto found = std::find(names_.begin(), names_.end(), name);
    return found == names_.end() ? nullptr : &tracks_[static_cast<std::size_t>(found - names_.begin())];
}

void RocketClient::configure(const std::optional<RocketConnectSettings>& settings) {
    // Unchanged settings leave a running connection alone. configured_ lets the first call
    // through, since an empty settings_ already equals an empty argument.
    if (configured_ && settings == settings_) return;
    configured_ = true;
    settings_ = settings;
    // Nothing of the old connection may reach the next one. driven_ is left as it is, so that
    // update() can still release those variables.
    stream_.reset();
    in_.clear();
    out_.clear();
    names_.clear();
    tracks_.clear();
    lostReported_ = false;
    if (!settings) {
        stage_ = Stage::Off;
        state_ = "Not connected";
        return;
    }
    startConnect();
}

void RocketClient::startConnect() {
    std::string error;
    // Bytes left from a broken connection must not be read as the start of the new stream, nor be
    // sent on it.
    in_.clear();
    out_.clear();
    stream_ = platform::TcpStream::connect(settings_->host, settings_->port, error);
    // Taken even if the connect failed at once, because the Waiting stage measures its retry delay
    // from here.
    since_ = std::chrono::steady_clock::now();
    if (!stream_) {
        stage_ = Stage::Waiting;
        state_ = "Cannot connect to " + settings_->host + ":" + std::to_string(settings_->port) + ": " + error;
        return;
    }
    stage_ = Stage::Connecting;
    state_ = "Connecting to the Rocket editor at " + settings_->host + ":" + std::to_string(settings_->port);
}

// Leaves the client in Waiting without a stream, so a caller returns at once or checks stage_
// before going on. in_ and out_ keep their bytes until startConnect() clears them.
void RocketClient::lose(const std::string& why) {
    // Read before stage_ changes, as it decides both whether the loss is announced and how
    // severely.
    const bool wasConnected = stage_ == Stage::Connected;
    stream_.reset();
    stage_ = Stage::Waiting;
    since_ = std::chrono::steady_clock::now();
    state_ = why + "; trying again";
    // One line per loss, not one per retry while the editor stays away.
    if (wasConnected || !lostReported_)
        announceStatus("Rocket: " + why, wasConnected ? MessageSeverity::Warning : MessageSeverity::Info);
    lostReported_ = true;
}

void RocketClient::receive() {
    uint8_t buffer[65536];
    std::size_t taken = 0;
    // The cap of about 1 MiB a call keeps a fast sender from holding up the frame; the rest is
    // read by a later call.
    while (stream_ && taken < (1u << 20)) {
        const long got = stream_->receive(buffer, sizeof buffer);
        if (got < 0) return lose("the Rocket editor closed the connection");
        if (got == 0) return;
        in_.insert(in_.end(), buffer, buffer + got);
        taken += static_cast<std::size_t>(got);
    }
}

void RocketClient::flush() {
    std::size_t sent = 0;
    while (stream_ && sent < out_.size()) {
        const long n = stream_->send(out_.data() + sent, out_.size() - sent);
        if (n < 0) return lose("the Rocket editor closed the connection");
        // The socket takes no more for now. The unsent tail moves to the front of out_ and goes
        // out with the next call.
        if (n == 0) break;
        sent += static_cast<std::size_t>(n);
    }
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(std::min(sent, out_.size())));
}

void RocketClient::askForTracks(const RocketSettings& settings) {
    // Noted even if no new name turns up, so that step() calls this again only after the bindings
    // change.
    askedBindings_ = settings.bindings;
    const std::vector<std::string> wanted = boundTracks(settings.bindings);
    // Tracks already asked for keep their numbers; new ones follow them.
    for (const std::string& name : wanted) {
        // Names that are no longer bound stay in names_ too: taking one out would shift the
        // numbers of the tracks behind it.
        if (std::find(names_.begin(), names_.end(), name) != names_.end()) continue;
        names_.push_back(name);
        tracks_.emplace_back();
        rocket::appendGetTrack(out_, name);
    }
}

void RocketClient::handle(const rocket::Message& message, Demo& demo, Transport& transport,
                          const RocketSettings& settings) {
    // At least 1, since rows are divided by it below.
    const int rowsPerBeat = std::clamp(settings.rowsPerBeat, 1, MaxRowsPerBeat);
    switch (message.command) {
        case rocket::SetKey:
        case rocket::DeleteKey:
            // The number comes from the wire and becomes an index, so it is checked before either
            // command uses it.
            if (message.track >= tracks_.size())
                return lose("the Rocket editor sent a key of track " + std::to_string(message.track) +
                            ", which was never asked for");
            // TrackKey holds its row as int32_t; a larger value would turn negative in the cast
            // and land at the wrong place in the order.
            if (message.row > 2147483647u)
                return lose("the Rocket editor sent a key at row " + std::to_string(message.row));
            if (message.command == rocket::SetKey)
                tracks_[message.track].set(
                    TrackKey{static_cast<int32_t>(message.row), message.value, message.interpolation});
            else tracks_[message.track].remove(static_cast<int32_t>(message.row));
            return;
        case rocket::SetRow: {
            // Row 20 at 8 rows per beat is beat 2.5. Noting the row as sent keeps sendRow() from
            // echoing it to the editor.
            transport.seekToBeat(static_cast<float>(static_cast<double>(message.row) / rowsPerBeat));
            sentRow_ = message.row;
            return;
        }
        case rocket::Pause:
            // togglePlay() flips the state, so it is called only when the editor wants the other
            // one; a repeated pause would otherwise start playback.
            if (message.paused != transport.tempo()->paused) transport.togglePlay();
            return;
        case rocket::SaveTracks: return save(demo, settings);
        default: return;
    }
}

// Writes the keys into the demo right away and gathers the undo steps, one per touched event, into
// a single edit for takeEdit().
void RocketClient::save(Demo& demo, const RocketSettings& settings) {
    const int rowsPerBeat = std::clamp(settings.rowsPerBeat, 1, MaxRowsPerBeat);
    auto steps = std::make_unique<StepList>();
    std::map<Event*, std::map<std::string, ControlPointList>> before;
    int saved = 0;
    for (const RocketBinding& binding : settings.bindings) {
        const rocket::TrackKeys* keys = track(binding.track);
        Event* event = nullptr;
        for (const auto& candidate : demo.events)
            if (candidate->name == binding.event) event = candidate.get();
        if (!keys || !event) continue;
        // Copies the points only when the event is first met. With two bindings on one event, a
        // later copy would already hold the first binding's new keys, and undo would not get back
        // to the start.
        before.try_emplace(event, event->controlPoints);
        setListKeys(event->variable(binding.variable), keys->keys(), rowsPerBeat, event->startBeat);
        ++saved;
    }
    // Runs after all bindings are written, so event->controlPoints is by now the final state of
    // each event.
    for (auto& [event, points] : before)
        steps->add(std::make_unique<ValueChange<std::map<std::string, ControlPointList>>>(
            event->controlPoints, std::move(points), event->controlPoints));
    if (steps->empty()) return;
    markChanged(demo);
    edit_ = std::move(steps);
    announceStatus("Rocket: the editor's tracks were saved into " + std::to_string(saved) + " variables",
                   MessageSeverity::Info);
}

void RocketClient::sendRow(Transport& transport, int rowsPerBeat) {
    if (transport.tempo()->paused) return;
    // Beat 2.6 at 8 rows per beat gives 20.8, hence row 20. The limits come before the cast
    // because converting a double outside the target's range is undefined.
    const double row = std::floor(static_cast<double>(shell().currentBeat) * rowsPerBeat);
    const uint32_t whole = row <= 0.0 ? 0u : row >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(row);
    // Several frames can fall into one row; the editor hears of it once.
    if (sentRow_ == whole) return;
    rocket::appendSetRow(out_, whole);
    sentRow_ = whole;
}

void RocketClient::driveValues(LiveControl* live, const RocketSettings& settings) {
    if (!live) return;
    const int rowsPerBeat = std::clamp(settings.rowsPerBeat, 1, MaxRowsPerBeat);
    const float beat = shell().currentBeat;
    // Kept fractional, unlike in sendRow(), so that values also move between two rows.
    const double row = static_cast<double>(beat) * rowsPerBeat;
    std::vector<std::pair<std::string, std::string>> driven;
    for (const RocketBinding& binding : settings.bindings) {
        const rocket::TrackKeys* keys = track(binding.track);
        // A track the editor has no keys for leaves the curve in charge.
        if (!keys || keys->keys().empty()) continue;
        live->holdVariable(binding.event, binding.variable, static_cast<float>(keys->valueAt(row)), beat);
        driven.emplace_back(binding.event, binding.variable);
    }
    // A variable driven last time but not now, because its binding went or its track ran out of
    // keys, would stay held at its last value without this.
    for (const auto& [event, variable] : driven_)
        if (std::find(driven.begin(), driven.end(), std::make_pair(event, variable)) == driven.end())
            live->releaseVariable(event, variable);
    driven_ = std::move(driven);
}

void RocketClient::releaseValues(LiveControl* live) {
    // Called on every update without a connection; after the first one the list is empty and
    // nothing happens.
    if (live)
        for (const auto& [event, variable] : driven_) live->releaseVariable(event, variable);
    driven_.clear();
}

void RocketClient::update(Demo& demo, Transport& transport, LiveControl* live, const RocketSettings& settings) {
    if (&demo != project_) {
        // The values belonged to the project before; live control forgets them with it.
        driven_.clear();
        project_ = &demo;
    }
    // Messages come before values, so a key received now already counts, and a connection lost in
    // here has its variables released in the same call.
    step(demo, transport, settings);
    if (stage_ == Stage::Connected) driveValues(live, settings);
    else releaseValues(live);
}

void RocketClient::step(Demo& demo, Transport& transport, const RocketSettings& settings) {
    // One call can pass several stages: a due retry starts the connect and polls it at once, and a
    // finished connect goes straight on to the greeting.
    if (stage_ == Stage::Off) return;
    const auto now = std::chrono::steady_clock::now();
    if (stage_ == Stage::Waiting) {
        if (now - since_ < RetryInterval) return;
        startConnect();
        if (stage_ != Stage::Connecting) return;
    }
    if (stage_ == Stage::Connecting) {
        const platform::TcpStream::State state = stream_->poll();
        // The text is put together before lose() destroys the stream that supplies the error.
        if (state == platform::TcpStream::State::Closed)
            return lose("cannot reach the Rocket editor at " + settings_->host + ":" + std::to_string(settings_->port) +
                        " (" + stream_->error() + ")");
        if (state == platform::TcpStream::State::Connecting) return;
        stream_->setNoDelay();
        // Assigned, not appended: the greeting has to be the first bytes on the connection.
        out_.assign(rocket::DemoGreeting.begin(), rocket::DemoGreeting.end());
        stage_ = Stage::Greeting;
        // From here on since_ times the greeting, no longer the connect.
        since_ = now;
    }
    receive();
    if (stage_ == Stage::Greeting) {
        switch (rocket::checkGreeting(in_, rocket::EditorGreeting)) {
            case rocket::Greeting::Wrong: return lose("the peer at the Rocket port did not answer as an editor");
            case rocket::Greeting::Partial:
                if (now - since_ > GreetingTimeout) return lose("the Rocket editor did not answer the greeting");
                flush();
                return;
            case rocket::Greeting::Complete: break;
        }
        // Only the greeting is taken off; bytes behind it already belong to the first messages.
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(rocket::EditorGreeting.size()));
        stage_ = Stage::Connected;
        state_ = "Connected to the Rocket editor at " + settings_->host + ":" + std::to_string(settings_->port);
        lostReported_ = false;
        announceStatus("Rocket: connected to the editor at " + settings_->host + ":" + std::to_string(settings_->port),
                       MessageSeverity::Info);
        // A new connection numbers its tracks afresh, and the editor sends every key again.
        names_.clear();
        tracks_.clear();
        // Without this, a row equal to the last one sent on the old connection would be held back
        // from the new editor.
        sentRow_.reset();
        askForTracks(settings);
    }
    // Also ends the call when receive() has just lost the connection.
    if (stage_ != Stage::Connected) return;
    if (settings.bindings != askedBindings_) askForTracks(settings);
    // Parsing walks ahead by this offset and the used bytes are erased once after the loop, not
    // message by message. An unfinished message stays in in_ for the next call.
    std::size_t at = 0;
    while (stage_ == Stage::Connected) {
        const rocket::Parsed parsed =
            rocket::parseFromEditor(std::span<const uint8_t>(in_.data() + at, in_.size() - at));
        if (parsed.kind == rocket::Parsed::Kind::NeedMore) break;
        // Messages carry no general length prefix, so after a bad or unknown one the next boundary
        // cannot be found, and the connection is given up.
        if (parsed.kind == rocket::Parsed::Kind::Invalid) return lose("the Rocket editor sent " + parsed.problem);
        if (parsed.kind == rocket::Parsed::Kind::Unknown) {
            char code[8];
            std::snprintf(code, sizeof code, "%02x", in_[at]);
            return lose(std::string("the Rocket editor sent an unknown command ") + code);
        }
        at += parsed.used;
        handle(parsed.message, demo, transport, settings);
    }
    if (stage_ != Stage::Connected) return;
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at));
    sendRow(transport, std::clamp(settings.rowsPerBeat, 1, MaxRowsPerBeat));
    flush();
}

}  // namespace velloran
