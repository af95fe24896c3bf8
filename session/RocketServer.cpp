/*
 * Plays the editor for one demo at a time: it listens, greets, answers track requests with keys,
 * and keeps the demo's row, pause state and keys in line with the current project. update() works
 * in a fixed order: accept, receive, greet, handle messages, queue transport and key changes,
 * flush. Outgoing bytes gather in the peer's out, and flush() alone sends them. What was last sent
 * is remembered per peer and track, so later only differences go out. drop() destroys the peer, so
 * peer_ is tested again after steps that may call it.
 */
#include "session/RocketServer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Messages.h"
#include "platform/ShellState.h"
#include "platform/TcpSocket.h"
#include "project/Demo.h"
#include "project/RocketTracks.h"
#include "session/RocketProtocol.h"
#include "session/Status.h"
#include "session/Transport.h"
#include "timeline/Event.h"

namespace velloran {

namespace {

uint32_t rowOfBeat(float beat, int rowsPerBeat) {
    // Beat 2.4 at 8 rows per beat gives 19.2, hence row 19. Beats before zero become row 0, and
    // the upper limit keeps the cast within 32 bits.
    const double row = std::floor(static_cast<double>(beat) * rowsPerBeat);
    return row <= 0.0 ? 0u : row >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(row);
}

// Bytes of each message an editor sends, by command byte.
std::size_t messageLength(uint8_t command) {
    // Has to agree with what the append functions write, since flush() finds message boundaries in
    // queued bytes with it. The default covers the save command, a lone byte.
    switch (command) {
        case rocket::SetKey: return 14;
        case rocket::DeleteKey: return 9;
        case rocket::SetRow: return 5;
        case rocket::Pause: return 2;
        default: return 1;
    }
}

}  // namespace

// All that is known of one connection. A new demo starts with a fresh Peer, so no track number,
// sent key or unsent byte carries over from the one before.
struct RocketServer::Peer {
    std::unique_ptr<platform::TcpStream> stream;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    std::size_t outSent = 0;  // bytes of `out` already taken by the socket
    bool greeted = false;
    bool reportedJunk = false;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    std::vector<Track> tracks;
    std::optional<uint32_t> sentRow;
    // Like sentRow, empty until the greeting is answered, which tells "nothing sent yet" from a
    // real value.
    std::optional<bool> sentPaused;
    // The playhead at the last look, from which sendTransport() tells a jump from ordinary
    // playing.
    float lastBeat = 0.0f;
    std::size_t headLeft = 0;  // bytes at the front of `out` that end a begun greeting or message
};

namespace {

// The bytes from the first unsent one that make whole messages and fit in `room`.
std::size_t wholeMessages(const RocketServer::Peer& peer, std::size_t room) {
    std::size_t at = peer.outSent;
    const std::size_t end = peer.out.size();
    // With room for everything there is no need to look for boundaries.
    if (room >= end - at) return end - at;
    std::size_t length = 0;
    // The rest of a begun message has no command byte in front, so it cannot be measured and is
    // counted by headLeft. With 3 bytes left over, then messages of 14 and 5 and room for 20, the
    // result is 17: the last one would make 22.
    if (peer.headLeft > 0) {
        if (peer.headLeft > room) return 0;
        length = peer.headLeft;
        at += length;
    }
    while (at < end) {
        const std::size_t next = messageLength(peer.out[at]);
        if (length + next > room) break;
        length += next;
        at += next;
    }
    return length;
}

}  // namespace

// Defined here because Peer is complete only in this file, and the unique_ptr needs that to
// destroy it.
RocketServer::RocketServer() = default;
RocketServer::~RocketServer() = default;

int RocketServer::port() const { return listener_ ? listener_->port() : 0; }
// A peer that has connected but not yet greeted does not count as a demo.
bool RocketServer::demoConnected() const { return peer_ && peer_->greeted; }
std::size_t RocketServer::queuedBytes() const { return peer_ ? peer_->out.size() - peer_->outSent : 0; }

std::vector<std::string> RocketServer::demoTracks() const {
    std::vector<std::string> names;
    if (peer_)
        for (const Track& track : peer_->tracks) names.push_back(track.name);
    return names;
}

void RocketServer::configure(const std::optional<RocketServeSettings>& settings) {
    // Calls with the same settings leave the listener and the demo alone; configured_ makes sure
    // the first call acts even if it asks for no serving.
    if (configured_ && settings == settings_) return;
    configured_ = true;
    settings_ = settings;
    if (peer_) drop("Rocket: the demo was let go (serving changed)", false);
    listener_.reset();
    if (!settings) {
        state_ = "Not serving";
        return;
    }
    std::string error;
    listener_ = platform::TcpListener::open(settings->host(), settings->port, error);
    const std::string endpoint = settings->host() + ":" + std::to_string(settings->port);
    if (!listener_) {
        state_ = "Cannot serve Rocket demos on " + endpoint + ": " + error;
        announceStatus(state_, MessageSeverity::Error);
        return;
    }
    // Names the port the listener reports, not the one in the settings.
    const std::string bound = settings->host() + ":" + std::to_string(listener_->port());
    // Every address but the default one is treated as open to other machines, so it is announced
    // as a warning instead of a plain status.
    if (settings->host() != DefaultOscAddress) {
        state_ = "Serving Rocket demos on " + bound + ": other machines can connect as a demo";
        announceStatus(state_, MessageSeverity::Warning);
    } else {
        state_ = "Serving Rocket demos on " + bound;
        setStatus(state_);
    }
}

void RocketServer::requestSave() {
    if (!demoConnected()) return;
    rocket::appendSaveTracks(peer_->out);
    flush();
}

// After this peer_ is null and references into the peer dangle, so callers return at once or test
// peer_ again.
void RocketServer::drop(const std::string& why, bool problem) {
    peer_.reset();
    announceStatus(why, problem ? MessageSeverity::Warning : MessageSeverity::Info);
}

void RocketServer::accept() {
    // Takes all waiting connections, so a surplus demo is closed right away and not left hanging.
    // A peer that has not greeted yet already holds the place.
    while (auto stream = listener_->accept()) {
        if (peer_) {
            stream->close();
            announceStatus("Rocket: another demo tried to connect; one demo is served at a time, it was turned away",
                           MessageSeverity::Warning);
            continue;
        }
        // The messages are a few bytes each; without this the system may hold them back to join
        // them into larger packets.
        stream->setNoDelay();
        stream->setSendBuffer(1u << 21);
        peer_ = std::make_unique<Peer>();
        peer_->stream = std::move(stream);
    }
}

void RocketServer::receive() {
    uint8_t buffer[65536];
    std::size_t taken = 0;
    // Limits how much one call reads, so a busy demo cannot hold up the frame.
    while (taken < ReceiveBudget) {
        const long got = peer_->stream->receive(buffer, sizeof buffer);
        if (got < 0) {
            const bool greeted = peer_->greeted;
            drop(greeted ? "Rocket: the demo disconnected" : "Rocket: a demo connected and left before greeting",
                 false);
            return;
        }
        if (got == 0) return;
        peer_->in.insert(peer_->in.end(), buffer, buffer + got);
        taken += static_cast<std::size_t>(got);
        // Input piles up when handleMessages() stops reading because too much output is queued, so
        // a demo that keeps asking without reading ends here.
        if (peer_->in.size() > MaxPending)
            return drop("Rocket: the demo sent more than it reads back; it was closed", true);
    }
}

void RocketServer::greet(Transport& transport, int rowsPerBeat) {
    switch (rocket::checkGreeting(peer_->in, rocket::DemoGreeting)) {
        case rocket::Greeting::Wrong: return drop("Rocket: a connection that did not greet as a demo was closed", true);
        case rocket::Greeting::Partial:
            if (std::chrono::steady_clock::now() - peer_->since > GreetingTimeout)
                drop("Rocket: a demo that did not finish its greeting was closed", true);
            return;
        case rocket::Greeting::Complete: break;
    }
    // Requests may have come right behind the greeting; they stay in the buffer for
    // handleMessages().
    peer_->in.erase(peer_->in.begin(), peer_->in.begin() + static_cast<std::ptrdiff_t>(rocket::DemoGreeting.size()));
    peer_->greeted = true;
    peer_->out.insert(peer_->out.end(), rocket::EditorGreeting.begin(), rocket::EditorGreeting.end());
    // The greeting is no message and messageLength() cannot measure it, so it is entered as a
    // begun piece of known length. This relies on out being empty until now, which holds because
    // nothing is queued for a peer before it has greeted.
    peer_->headLeft = rocket::EditorGreeting.size();
    const float beat = shell().currentBeat;
    const bool paused = transport.tempo()->paused;
    rocket::appendSetRow(peer_->out, rowOfBeat(beat, rowsPerBeat));
    rocket::appendPause(peer_->out, paused);
    // Noted as sent, because sendTransport() runs later in the same update and would otherwise
    // repeat both messages.
    peer_->sentRow = rowOfBeat(beat, rowsPerBeat);
    peer_->sentPaused = paused;
    peer_->lastBeat = beat;
    announceStatus("Rocket: a demo connected", MessageSeverity::Info);
}

void RocketServer::handleMessages(Demo& demo, Transport& transport, int rowsPerBeat) {
    std::size_t at = 0;
    // One short request can queue all keys of a track, so reading pauses once enough output is
    // waiting. Requests not yet read stay in the buffer for a later update.
    while (peer_ && peer_->out.size() - peer_->outSent < OutputBudget) {
        const std::span<const uint8_t> rest(peer_->in.data() + at, peer_->in.size() - at);
        const rocket::Parsed parsed = rocket::parseFromDemo(rest);
        if (parsed.kind == rocket::Parsed::Kind::NeedMore) break;
        if (parsed.kind == rocket::Parsed::Kind::Invalid)
            return drop("Rocket: the demo sent " + parsed.problem + "; it was closed", true);
        at += parsed.used;
        if (parsed.kind == rocket::Parsed::Kind::Unknown) {
            // The tracker's editor skips bytes it does not know and reads on; so does this one.
            ++junk_;
            if (!peer_->reportedJunk)
                announceStatus("Rocket: the demo sent bytes that are no command; they are skipped",
                               MessageSeverity::Warning);
            peer_->reportedJunk = true;
            continue;
        }
        if (parsed.message.command == rocket::GetTrack) askedForTrack(demo, parsed.message.name, rowsPerBeat);
        else followRow(transport, parsed.message.row, rowsPerBeat);
    }
    if (peer_) peer_->in.erase(peer_->in.begin(), peer_->in.begin() + static_cast<std::ptrdiff_t>(at));
}

void RocketServer::askedForTrack(Demo& demo, const std::string& name, int rowsPerBeat) {
    auto found =
        std::find_if(peer_->tracks.begin(), peer_->tracks.end(), [&](const Track& t) { return t.name == name; });
    // Worked out before push_back() makes the iterator invalid. For a new name it equals the old
    // size, which is the index the track is about to get; a name asked for again keeps its number.
    std::size_t index = static_cast<std::size_t>(found - peer_->tracks.begin());
    if (found == peer_->tracks.end()) {
        peer_->tracks.push_back(Track{name, {}});
    }
    Event* event = findRocketTracks(demo);
    if (!event || !event->findVariable(name)) ensureRocketTrack(demo, name);
    // The tracker's editor answers every request with all the track's keys.
    peer_->tracks[index].sent.clear();
    // With the record of sent keys emptied, the comparison in here finds every key new and sends
    // them all.
    syncTrack(demo, static_cast<uint32_t>(index), rowsPerBeat);
}

void RocketServer::followRow(Transport& transport, uint32_t row, int rowsPerBeat) {
    // Rows past the end stop at it: with the end at beat 64 and 8 rows per beat, row 600 becomes
    // 512.
    double limit = std::max(0.0, static_cast<double>(transport.tempo()->endBeat) * rowsPerBeat);
    const double clamped = std::min(static_cast<double>(row), limit);
    const float beat = static_cast<float>(clamped / rowsPerBeat);
    const bool paused = transport.tempo()->paused;
    const double ours = static_cast<double>(shell().currentBeat) * rowsPerBeat;
    // While paused the playhead follows exactly. While playing, a difference within the tolerance,
    // counted in rows, is left alone, since a seek for each reported row would make playback jump.
    if (paused || std::abs(ours - clamped) > FollowTolerance) transport.seekToBeat(beat);
    // The demo knows its row: it is not sent back.
    peer_->sentRow = rowOfBeat(shell().currentBeat, rowsPerBeat);
    // Moved along as well, so that a seek made for the demo does not look like a jump to
    // sendTransport().
    peer_->lastBeat = shell().currentBeat;
}

void RocketServer::sendTransport(Transport& transport, int rowsPerBeat) {
    const bool paused = transport.tempo()->paused;
    const float beat = shell().currentBeat;
    const uint32_t row = rowOfBeat(beat, rowsPerBeat);
    if (peer_->sentPaused != paused) {
        // Paused: the demo stops, then goes where the playhead stopped. Playing: it starts from
        // the playhead.
        if (paused) rocket::appendPause(peer_->out, true);
        rocket::appendSetRow(peer_->out, row);
        if (!paused) rocket::appendPause(peer_->out, false);
        peer_->sentPaused = paused;
        peer_->sentRow = row;
    } else if (peer_->sentRow != row) {
        // While playing the demo keeps its own time; a seek or a loop (a jump) is sent.
        const float step = beat - peer_->lastBeat;
        // Going from beat 3.9 to 4.1 is a step of 0.2 and stays quiet; looping from 8 back to 4 is
        // a step of -4 and is sent. While paused every new row is sent, as the demo does not move
        // by itself.
        if (paused || step < 0.0f || step > 1.0f) {
            rocket::appendSetRow(peer_->out, row);
        }
        // Updated even if nothing was sent: the demo is taken to have reached this row on its own.
        peer_->sentRow = row;
    }
    peer_->lastBeat = beat;
}

void RocketServer::syncTrack(Demo& demo, uint32_t index, int rowsPerBeat) {
    Track& track = peer_->tracks[index];
    // Lets syncKeys() pass over a track that a request has already brought up to date in the same
    // update.
    track.syncedRevision = demo.revision;
    std::vector<TrackKey> keys;
    // Without the event or its variable the list stays empty, and the walk below deletes all keys
    // the demo holds.
    if (Event* event = findRocketTracks(demo))
        if (const ControlPointList* list = event->findVariable(track.name)) keys = keysOfList(*list, rowsPerBeat);
    auto sent = track.sent.begin();
    // Both are by row: one walk finds the keys that went, came and changed.
    for (const TrackKey& key : keys) {
        // Say rows 0, 4 and 8 were sent and the track now has 0, a changed 4, and 6. Row 0 is
        // equal and skipped, 4 is sent again, 6 is new and goes in before 8, and 8 is deleted
        // after the loop.
        while (sent != track.sent.end() && sent->first < key.row) {
            rocket::appendDeleteKey(peer_->out, index, static_cast<uint32_t>(sent->first));
            sent = track.sent.erase(sent);
        }
        if (sent != track.sent.end() && sent->first == key.row) {
            if (!(sent->second == key)) {
                rocket::appendSetKey(peer_->out, index, key);
                sent->second = key;
            }
            ++sent;
        } else {
            rocket::appendSetKey(peer_->out, index, key);
            // The iterator stays on the later key, which is still to be compared with the next
            // one.
            track.sent.emplace_hint(sent, key.row, key);
        }
    }
    // Sent keys beyond the last current one are gone from the track.
    while (sent != track.sent.end()) {
        rocket::appendDeleteKey(peer_->out, index, static_cast<uint32_t>(sent->first));
        sent = track.sent.erase(sent);
    }
}

void RocketServer::syncKeys(Demo& demo, int rowsPerBeat, bool force) {
    // The cheap way out for frames in which nothing was edited. force skips it because revisions
    // of two different projects cannot be compared.
    if (!force && demo.revision == syncedRevision_ && rowsPerBeat == syncedRowsPerBeat_) return;
    // A new number of rows per beat moves the keys to other rows, so all tracks are compared again
    // even at an unchanged revision.
    for (uint32_t i = 0; i < peer_->tracks.size(); ++i)
        if (force || rowsPerBeat != syncedRowsPerBeat_ || peer_->tracks[i].syncedRevision != demo.revision)
            syncTrack(demo, i, rowsPerBeat);
    syncedRevision_ = demo.revision;
    syncedRowsPerBeat_ = rowsPerBeat;
}

void RocketServer::flush() {
    Peer& peer = *peer_;
    while (peer.outSent < peer.out.size()) {
        // Whole messages only: the client library reads each field with one read, and a message
        // split over two writes can reach it in two pieces with a pause between.
        const std::size_t room = peer.stream->sendRoom();
        const std::size_t length = wholeMessages(peer, room);
        // Not even the next message fits, so it waits whole for a later flush.
        if (length == 0) break;
        const long sent = peer.stream->send(peer.out.data() + peer.outSent, length);
        if (sent < 0) return drop("Rocket: the demo disconnected", false);
        if (sent == 0) break;
        // Where the first message after the begun piece starts, taken before outSent moves on.
        // Only from such a place can messages be measured by their command bytes.
        const std::size_t start = peer.outSent + peer.headLeft;
        const std::size_t done = static_cast<std::size_t>(sent);
        peer.outSent += done;
        if (done >= peer.headLeft) {
            // Where the message the socket stopped in ends: its rest goes first next time.
            std::size_t boundary = start;
            while (boundary < peer.outSent) boundary += messageLength(peer.out[boundary]);
            // If the socket took 20 bytes of two 14-byte messages, the walk ends at 28 and 8 bytes
            // are left to go first.
            peer.headLeft = boundary - peer.outSent;
        } else {
            peer.headLeft -= done;
        }
        // The socket took less than offered, so trying again now would gain nothing.
        if (static_cast<std::size_t>(sent) < length) break;
    }
    if (peer.outSent == peer.out.size()) {
        peer.out.clear();
        peer.outSent = 0;
    } else if (peer.outSent > (1u << 20)) {
        // Sent bytes are cut off only after more than 1 MiB has gathered, as each cut moves all
        // the bytes behind it. headLeft counts from outSent and stays right.
        peer.out.erase(peer.out.begin(), peer.out.begin() + static_cast<std::ptrdiff_t>(peer.outSent));
        peer.outSent = 0;
    }
}

void RocketServer::sendChanges(Demo& demo, Transport& transport, int rowsPerBeat) {
    // Sends changes outside update() and only for the project update() last saw. A switch to
    // another project has to go through update(), which forces a full comparison.
    if (!demoConnected() || &demo != project_) return;
    rowsPerBeat = std::clamp(rowsPerBeat, 1, MaxRowsPerBeat);
    sendTransport(transport, rowsPerBeat);
    if (peer_) syncKeys(demo, rowsPerBeat, false);
    if (peer_) flush();
}

void RocketServer::update(Demo& demo, Transport& transport, int rowsPerBeat) {
    rowsPerBeat = std::clamp(rowsPerBeat, 1, MaxRowsPerBeat);
    // Another project became current: the demo is sent what differs from the one before.
    const bool projectChanged = project_ && &demo != project_;
    // Noted even while not serving, so a later change of project is still recognized.
    project_ = &demo;
    if (!listener_) return;
    accept();
    if (!peer_) return;
    receive();
    if (peer_ && !peer_->greeted) greet(transport, rowsPerBeat);
    // Requests are handled first, so that rows and keys queued after them already reflect what the
    // demo asked for.
    if (peer_ && peer_->greeted) {
        handleMessages(demo, transport, rowsPerBeat);
        if (peer_) sendTransport(transport, rowsPerBeat);
        if (peer_) syncKeys(demo, rowsPerBeat, projectChanged);
    }
    // Comes last, so the greeting, the answers and this update's changes leave together as far as
    // the socket has room.
    if (peer_) flush();
}

}  // namespace velloran
